#pragma once
// The files a user names: a firmware file to flash or decrypt, a
// configuration file, an output of the command line. Every read of such a
// file and every write of one goes through here, so the rules are the same
// everywhere:
//
//  - A file to read must be a regular file. A FIFO, socket, device or
//    directory is refused before anything waits on it (a FIFO would block
//    the command for ever), and so is a file larger than the caller's limit.
//  - A file that must not exist yet (createNewFile) is created exclusively:
//    an existing name, a symbolic link included, is refused and never
//    followed.
//  - A file that is replaced (FileReplacement) is replaced whole or not at
//    all where the file system allows, keeps its mode, owner and symbolic
//    links, and only a regular file is ever replaced.
//
// POSIX in user_file_posix.cpp; other platforms have their own file.
// Messages are reasons without the path ("is a FIFO, not a regular file");
// the caller puts its own context in front.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ps::files {

// A user's file that cannot be read or written. what() is the reason only.
class UserFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole content of the regular file `path`, at most `maxSize` bytes.
// Throws UserFileError when it cannot be opened or read, is not a regular
// file (said what it is instead), or holds more than maxSize bytes. Opening
// never blocks, whatever the path names.
std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// At most `count` bytes from the start of the regular file `path` (all of a
// shorter one; a longer one is not an error). Throws UserFileError as
// readRegularFile does otherwise.
std::string readRegularFileStart(const std::filesystem::path& path, std::size_t count);

// Creates `path`, which must not exist (not even as a dangling symbolic
// link), readable and writable by the user only, and writes `content` to it,
// synced to disk. Throws UserFileError when the name exists, the file cannot
// be created, or writing or syncing fails; a file it created is then removed
// again.
void createNewFile(const std::filesystem::path& path, std::string_view content);

// Creates a new file in the system's temporary folder, named `prefix` and
// a unique ending, readable and writable by the user only, and writes
// `content` to it. Returns its path; the caller removes the file. Throws
// UserFileError with the system's reason alone ("No space left on
// device"); a file it created is then removed again.
std::filesystem::path createTemporaryFile(std::string_view prefix, std::string_view content);

// Stages of a replacement, for fault injection in tests: returning false
// from the injector makes that stage fail as if the system had refused it.
enum class WriteStage { write, flush, sync, close, rename };
using WriteFaultInjector = std::function<bool(WriteStage)>;

// How a FileReplacement puts the new content in place.
enum class ReplaceMethod {
    rename,  // a temporary file next to the target, renamed over it
    direct,  // the target itself rewritten (its directory takes no new file)
};

// Replaces the content of the user's file `path` without destroying what
// it replaces, in two steps so that a command can stop before its work when
// the file cannot be written:
//   FileReplacement file(path);    // checks the target, creates the temporary file
//   ... work ...
//   file.commit(content);           // writes, syncs and puts it in place
//
//  - A symbolic link is followed (a chain of them too, also one that points
//    to a file not there yet): the file it points to is replaced, the link
//    stays.
//  - Only a regular file is replaced, or a new one created. A directory,
//    device, FIFO or socket is refused (UserFileError), never renamed over
//    and never written to.
//  - The content goes to a temporary file in the target's directory,
//    synced, given the target's mode (and owner and group where the process
//    may), renamed over the target, and the directory is synced. A new file
//    gets the usual mode (0666 less the umask). Until the rename the target
//    is untouched; any failure removes the temporary file.
//  - When the directory does not allow a temporary file but the target
//    exists and is writable, the target is rewritten in place (method
//    direct): written from its start, cut to the new length, synced. A
//    failure in the middle can then leave it partly written.
// Both steps throw UserFileError with the reason; a replacement destroyed
// without a successful commit removes its temporary file. One commit each.
class FileReplacement {
public:
    explicit FileReplacement(std::filesystem::path path, WriteFaultInjector faults = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void commit(std::string_view content);

    // The file that is replaced: `path` with its symbolic links followed.
    const std::filesystem::path& target() const { return target_; }
    ReplaceMethod method() const { return method_; }
    // The temporary file while one exists (for tests), else empty.
    const std::filesystem::path& temporaryPath() const { return temporary_; }

private:
    [[noreturn]] void fail(const std::string& reason);
    // Bytes a simulated failing write gets out before it fails, so that the
    // failure leaves a short file behind for the cleanup to remove.
    static constexpr std::size_t kPartialWriteBytes = 10;
    bool stageAllowed(WriteStage stage) const { return !faults_ || faults_(stage); }
    void discardTemporary() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int descriptor_ = -1;
    bool targetExists_ = false;
    ReplaceMethod method_ = ReplaceMethod::rename;
    WriteFaultInjector faults_;
    bool done_ = false;
};

// Prepares and commits in one go.
void replaceFile(const std::filesystem::path& path, std::string_view content);

// What kind of file a status describes, for messages: "a FIFO", "a
// directory", "a character device" ...
std::string fileKindText(std::filesystem::file_type type);

}  // namespace ps::files
