#pragma once
// The servo configuration file (*.svo): exactly the 95 bytes of a parameter
// block in block order, no header, no checksum.
//
// Reading takes up to 95 bytes from the start of the file; a shorter file
// replaces only its own length of the block, bytes after the 95th are
// ignored. Writing replaces the target whole or not at all: the bytes go to
// a temporary file in the target's directory, which is synced and then
// renamed over the target; on any failure the temporary file is removed and
// the target is left as it was (common/user_file.h has the details).

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/user_file.h"
#include "params/param_block.h"

namespace ps::params {

// A configuration file that cannot be opened, created or written. what() is
// the whole message shown to the user, e.g. "Cannot open file /tmp/a.svo".
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads up to 95 bytes of `path` into `block` from offset 0 and returns how
// many were read (0..95). The rest of `block` keeps its content. Throws
// FileError "Cannot open file <path>" when the file cannot be opened or
// read, or is not a regular file (a FIFO is refused, never waited on);
// `block` is then unchanged.
std::size_t readSvoFile(const std::filesystem::path& path, ParamBlock& block);

// Stages of a write, for fault injection in tests.
using SvoWriteStage = files::WriteStage;

// Writes one configuration file in two steps, so that a command can create
// the file before it encodes the editor into the block:
//   SvoFileWriter writer(path);   // checks the target, creates the temporary file, or throws
//   ... encode ...
//   writer.commit(block);          // writes and puts it in place, or throws
// The file is replaced as files::FileReplacement does it: symbolic links
// followed, mode and owner kept, only a regular file replaced (a device,
// FIFO or socket is refused), a direct write when the folder takes no
// temporary file. Both steps throw FileError "Cannot create file <path>: it
// <reason>" (the path as chosen). A writer that is destroyed without a
// successful commit removes its temporary file. Not copyable; one commit per
// writer.
class SvoFileWriter {
public:
    // Returns false to make that stage fail as if the file system had
    // refused it. Production code passes nothing.
    using FaultInjector = files::WriteFaultInjector;

    explicit SvoFileWriter(std::filesystem::path path, FaultInjector faults = {});
    SvoFileWriter(const SvoFileWriter&) = delete;
    SvoFileWriter& operator=(const SvoFileWriter&) = delete;

    // Writes the 95 bytes and puts them in place. On failure throws
    // FileError; the target is untouched (unless written directly). A
    // second commit throws std::logic_error.
    void commit(const ParamBlock& block);

    const std::filesystem::path& target() const { return target_; }
    // The temporary file while one exists (for tests), else empty.
    const std::filesystem::path& temporaryPath() const { return replacement_->temporaryPath(); }
    files::ReplaceMethod method() const { return replacement_->method(); }

private:
    std::filesystem::path target_;
    std::unique_ptr<files::FileReplacement> replacement_;
};

// Creates and commits in one go.
void writeSvoFile(const std::filesystem::path& path, const ParamBlock& block);

}  // namespace ps::params
