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
//
// POSIX in user_file_posix.cpp; other platforms have their own file.
// Messages are reasons without the path ("is a FIFO, not a regular file");
// the caller puts its own context in front.

#include <cstdint>
#include <filesystem>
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

// Creates `path`, which must not exist (not even as a dangling symbolic
// link), readable and writable by the user only, and writes `content` to it,
// synced to disk. Throws UserFileError when the name exists, the file cannot
// be created, or writing or syncing fails; a file it created is then removed
// again.
void createNewFile(const std::filesystem::path& path, std::string_view content);

// What kind of file a status describes, for messages: "a FIFO", "a
// directory", "a character device" ...
std::string fileKindText(std::filesystem::file_type type);

}  // namespace ps::files
