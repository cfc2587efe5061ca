// The user's files on Windows, in standard C++, the C runtime's wide
// functions and the Win32 API's wide functions (never the ANSI ones: a path
// is UTF-16 and may hold any name): the same contracts as the POSIX file,
// with what the platform offers. A replaced file keeps no mode or owner: it
// takes the access rules of its folder.
#include "common/user_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <fstream>
#include <system_error>

namespace ps::files {

namespace {

// The C runtime reports its errors as errno values, which the generic category turns into text
// such as "No space left on device".
std::string systemText(int errorNumber) { return std::generic_category().message(errorNumber); }

// Writes all of `content` to `descriptor`; 0 or the errno value.
int writeAll(int descriptor, std::string_view content) {
    std::size_t written = 0;
    while (written < content.size()) {
        // _write takes an unsigned count, so the content goes out in pieces of at most 2^30 bytes;
        // 3 GiB of content, for example, takes at least three calls, each advancing by what it
        // reports written.
        const std::size_t chunk = std::min<std::size_t>(content.size() - written, 1u << 30);
        const int count = _write(descriptor, content.data() + written, static_cast<unsigned>(chunk));
        // A negative count ends the write at once with errno; bytes already written stay in the
        // file.
        if (count < 0) return errno;
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// An ending that makes a name unique among the files a program creates.
std::string randomSuffix() {
    static std::atomic<unsigned> counter{0};
    // The counter keeps names made by one process apart even when two random numbers match; the
    // random part keeps different processes apart.
    return std::to_string(std::random_device{}()) + "-" + std::to_string(counter++);
}

// Opens `path` for writing if no file of that name exists; 0 or the errno value.
errno_t createExclusive(int& descriptor, const std::filesystem::path& path, int sharing) {
    // _O_EXCL with _O_CREAT fails with EEXIST when the name exists, which callers use to try
    // another name or to say "already exists"; `sharing` decides what other opens may do while the
    // file is open.
    const errno_t opened = _wsopen_s(&descriptor, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, sharing,
                                     _S_IREAD | _S_IWRITE);
    // On failure the descriptor is set to -1, so callers can test it with descriptor < 0, as the
    // replacement's loop does.
    if (opened != 0) descriptor = -1;
    return opened;
}

}  // namespace

namespace {

std::string readRegular(const std::filesystem::path& path, std::uintmax_t limit, bool refuseLonger) {
    std::error_code error;
    // The type is checked by path before opening; status follows symbolic links, so a link to a
    // regular file is read.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) throw UserFileError("cannot be opened: " + error.message());
    if (!std::filesystem::is_regular_file(status)) {
        throw UserFileError("is " + fileKindText(status.type()) + ", not a regular file");
    }
    // The size found here bounds the buffer below: a file that grows afterwards is read only up to
    // this size.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw UserFileError("cannot be examined: " + error.message());
    if (refuseLonger && size > limit) {
        throw UserFileError("is too large: " + std::to_string(size) + " bytes, at most " + std::to_string(limit) +
                            " are accepted");
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) throw UserFileError("cannot be opened");
    // The buffer holds min(size, limit) bytes: a 100-byte file read with readRegularFileStart and
    // a count of 16 gets 16 bytes; read with readRegularFile and a limit of 200 it gets 100.
    std::string content(static_cast<std::size_t>(std::min(size, limit)), '\0');
    stream.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (stream.bad()) throw UserFileError("cannot be read");
    // gcount shrinks the content when the file turned out shorter than its recorded size; reaching
    // the end sets failbit, not badbit, so that is no error.
    content.resize(static_cast<std::size_t>(stream.gcount()));
    return content;
}

}  // namespace

std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    return readRegular(path, maxSize, true);
}

std::string readRegularFileStart(const std::filesystem::path& path, std::size_t count) {
    return readRegular(path, count, false);
}

void createNewFile(const std::filesystem::path& path, std::string_view content) {
    int descriptor = -1;
    // _SH_DENYRW keeps other opens out while the new file is written.
    const errno_t opened = createExclusive(descriptor, path, _SH_DENYRW);
    if (opened != 0) {
        if (opened == EEXIST) throw UserFileError("already exists");
        throw UserFileError("cannot be created: " + systemText(opened));
    }
    int errorNumber = writeAll(descriptor, content);
    // _commit flushes the file to disk, as fsync does on POSIX; it runs only when the write
    // succeeded.
    if (errorNumber == 0 && _commit(descriptor) != 0) errorNumber = errno;
    // A close failure is reported only when nothing failed before, so the first error is the one
    // shown.
    if (_close(descriptor) != 0 && errorNumber == 0) errorNumber = errno;
    if (errorNumber != 0) {
        std::error_code ignored;
        // The file was created here, so removing it takes nothing of the user's; its own error is
        // ignored, the write error being the one reported.
        std::filesystem::remove(path, ignored);
        throw UserFileError("cannot be written: " + systemText(errorNumber));
    }
}

std::filesystem::path createTemporaryFile(std::string_view prefix, std::string_view content) {
    const std::filesystem::path directory = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The prefix and the random ending are joined with +=, not /, so they make one file name
        // inside the temporary folder.
        std::filesystem::path candidate = directory / std::filesystem::path(prefix);
        candidate += randomSuffix();
        int descriptor = -1;
        // _SH_DENYNO lets others open the file while it is written, since its path is handed to
        // the caller.
        const errno_t opened = createExclusive(descriptor, candidate, _SH_DENYNO);
        // A taken name only means another try; sixteen taken names in a row end with EEXIST after
        // the loop.
        if (opened == EEXIST) continue;
        if (opened != 0) throw UserFileError(systemText(opened));
        int errorNumber = writeAll(descriptor, content);
        if (_close(descriptor) != 0 && errorNumber == 0) errorNumber = errno;
        if (errorNumber != 0) {
            std::error_code ignored;
            std::filesystem::remove(candidate, ignored);
            throw UserFileError(systemText(errorNumber));
        }
        return candidate;
    }
    throw UserFileError(systemText(EEXIST));
}

namespace {

std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        // symlink_status does not follow the link, so each hop looks at the current name itself; a
        // name that is not there is no link and is returned unchanged.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
        const std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error) throw UserFileError("is a symbolic link that cannot be read: " + error.message());
        // A relative link target is read against the folder that holds the link.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw UserFileError("has too many levels of symbolic links");
}

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path path, WriteFaultInjector faults)
    : target_(followLinks(path)), faults_(std::move(faults)) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target_, error);
    // A missing target leaves targetExists_ false: only a new file can then be made, and the
    // direct method is ruled out.
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status)) {
            throw UserFileError("is " + fileKindText(status.type()) + ", not a regular file");
        }
        // Opening with "r+b" proves the file can be written without changing it, so a read-only
        // file is refused here, before the command does its work.
        std::FILE* probe = _wfopen(target_.c_str(), L"r+b");
        if (probe == nullptr) throw UserFileError("cannot be written: " + systemText(errno));
        std::fclose(probe);
        targetExists_ = true;
    }
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    int temporaryError = 0;
    for (int attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
        // Put together as paths: the name may hold any character.
        std::filesystem::path name = ".";
        // Appending the file name as a path keeps its UTF-16 characters; the result is
        // ".name.<ending>.tmp" beside the target.
        name += target_.filename();
        name += "." + randomSuffix() + ".tmp";
        const std::filesystem::path candidate = directory / name;
        const errno_t opened = createExclusive(descriptor_, candidate, _SH_DENYRW);
        if (opened == 0) {
            temporary_ = candidate;
        } else {
            // Only a taken name is retried; any other error means the folder takes no new file,
            // and the loop stops.
            if (opened != EEXIST) {
                temporaryError = opened;
                break;
            }
        }
    }
    if (descriptor_ < 0) {
        if (!targetExists_) throw UserFileError("cannot be created: " + systemText(temporaryError));
        // The target exists but no temporary file could be made beside it, so commit rewrites the
        // target itself.
        method_ = ReplaceMethod::direct;
    }
}

void FileReplacement::commit(std::string_view content) {
    if (done_) throw std::logic_error("FileReplacement: a second commit");
    if (method_ == ReplaceMethod::direct) {
        // The direct method opens the target only now, at commit, without truncation, so its old
        // bytes remain until they are overwritten.
        const errno_t opened = _wsopen_s(&descriptor_, target_.c_str(), _O_WRONLY | _O_BINARY, _SH_DENYNO, 0);
        if (opened != 0) {
            descriptor_ = -1;
            fail("cannot be written: " + systemText(opened));
        }
    }
    if (!stageAllowed(WriteStage::write)) {
        static_cast<void>(writeAll(descriptor_, content.substr(0, std::min(content.size(), kPartialWriteBytes))));
        fail("cannot be written: " + systemText(ENOSPC));
    }
    if (const int error = writeAll(descriptor_, content); error != 0) fail("cannot be written: " + systemText(error));
    // Writing from the start leaves the old tail behind when the new content is shorter; _chsize_s
    // cuts it, so 100 old bytes overwritten by 60 new ones leave 60.
    if (method_ == ReplaceMethod::direct && _chsize_s(descriptor_, static_cast<long long>(content.size())) != 0) {
        fail("cannot be written: " + systemText(errno));
    }
    if (!stageAllowed(WriteStage::flush)) fail("cannot be written: " + systemText(EIO));
    if (!stageAllowed(WriteStage::sync) || _commit(descriptor_) != 0) fail("cannot be synced to disk");
    if (!stageAllowed(WriteStage::close)) fail("cannot be closed: " + systemText(EIO));
    // descriptor_ is cleared before closing, so a failing close does not make discardTemporary
    // close it a second time.
    const int descriptor = std::exchange(descriptor_, -1);
    if (_close(descriptor) != 0) fail("cannot be closed: " + systemText(errno));
    if (method_ == ReplaceMethod::direct) {
        done_ = true;
        return;
    }
    std::error_code error;
    // The target is checked again without following links, since it may have changed after the
    // constructor; a missing target is accepted, as the rename creates it.
    const std::filesystem::file_status status = std::filesystem::symlink_status(target_, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        fail("is " + fileKindText(status.type()) + " now, not a regular file");
    }
    if (!stageAllowed(WriteStage::rename)) fail("cannot be replaced: " + systemText(EIO));
    // MOVEFILE_REPLACE_EXISTING lets the move replace the old file, and MOVEFILE_WRITE_THROUGH
    // returns only once the move is on disk, so no folder sync follows as on POSIX.
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Win32 failures come from GetLastError, so the system category gives their text rather
        // than the generic one.
        fail("cannot be replaced: " + std::system_category().message(static_cast<int>(GetLastError())));
    }
    // The temporary name is gone after the move; clearing it and marking done leave the destructor
    // nothing to remove.
    temporary_.clear();
    done_ = true;
}

void FileReplacement::discardTemporary() noexcept {
    // The descriptor is closed before the file is removed, since Windows refuses to delete a file
    // this process still holds open.
    if (descriptor_ >= 0) {
        static_cast<void>(_close(descriptor_));
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        // Errors are ignored: this runs while already failing or from the destructor, and it is
        // noexcept.
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

}  // namespace ps::files
