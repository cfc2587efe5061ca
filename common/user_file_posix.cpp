#include "common/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <system_error>
#include <utility>

namespace ps::files {

namespace {

std::string systemText(int errorNumber) { return std::generic_category().message(errorNumber); }

std::filesystem::file_type typeOf(mode_t mode) {
    using std::filesystem::file_type;
    if (S_ISREG(mode)) return file_type::regular;
    if (S_ISDIR(mode)) return file_type::directory;
    if (S_ISFIFO(mode)) return file_type::fifo;
    if (S_ISCHR(mode)) return file_type::character;
    if (S_ISBLK(mode)) return file_type::block;
    if (S_ISSOCK(mode)) return file_type::socket;
    if (S_ISLNK(mode)) return file_type::symlink;
    return file_type::unknown;
}

// Closes on every path; close() is checked where it matters.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) static_cast<void>(::close(descriptor_));
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    void reset(int descriptor) {
        if (descriptor_ >= 0) static_cast<void>(::close(descriptor_));
        descriptor_ = descriptor;
    }
    // The result of close(2): 0, or the errno value.
    int close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0 ? 0 : errno;
    }

private:
    int descriptor_;
};

// Writes all of `content` to `descriptor`; 0 or the errno value.
int writeAll(int descriptor, std::string_view content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

std::string tooLarge(std::uintmax_t size, std::uintmax_t maxSize, bool atLeast) {
    return std::string("is too large: ") + (atLeast ? "more than " : "") + std::to_string(size) +
           " bytes, at most " + std::to_string(maxSize) + " are accepted";
}

}  // namespace

namespace {

// Reads the regular file `path`: all of it when `refuseLonger`, refusing
// more than `limit` bytes; else its first `limit` bytes.
std::string readRegular(const std::filesystem::path& path, std::uintmax_t limit, bool refuseLonger) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is
    // checked before anything is read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) throw UserFileError("cannot be opened: " + systemText(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw UserFileError("cannot be examined: " + systemText(errno));
    if (!S_ISREG(status.st_mode)) {
        throw UserFileError("is " + fileKindText(typeOf(status.st_mode)) + ", not a regular file");
    }
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (refuseLonger && size > limit) throw UserFileError(tooLarge(size, limit, false));
    std::string content;
    content.reserve(static_cast<std::size_t>(std::min(size, limit)));
    char buffer[65536];
    while (content.size() < limit || refuseLonger) {
        const std::size_t wanted = refuseLonger ? sizeof buffer
                                                : static_cast<std::size_t>(std::min<std::uintmax_t>(
                                                      sizeof buffer, limit - content.size()));
        const ssize_t count = ::read(file.get(), buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw UserFileError("cannot be read: " + systemText(errno));
        }
        if (count == 0) break;
        // The file may grow while it is read.
        if (refuseLonger && content.size() + static_cast<std::size_t>(count) > limit) {
            throw UserFileError(tooLarge(limit, limit, true));
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    // Only read from: a failing close loses nothing.
    static_cast<void>(file.close());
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
    // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (file.get() < 0) {
        const int errorNumber = errno;
        if (errorNumber == EEXIST) throw UserFileError("already exists");
        throw UserFileError("cannot be created: " + systemText(errorNumber));
    }
    int errorNumber = writeAll(file.get(), content);
    if (errorNumber == 0 && ::fsync(file.get()) != 0) errorNumber = errno;
    const int closeError = file.close();
    if (errorNumber == 0) errorNumber = closeError;
    if (errorNumber != 0) {
        static_cast<void>(::unlink(path.c_str()));
        throw UserFileError("cannot be written: " + systemText(errorNumber));
    }
}

std::filesystem::path createTemporaryFile(std::string_view prefix, std::string_view content) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).native();
    Descriptor file(::mkstemp(pattern.data()));  // created for the user only
    if (file.get() < 0) throw UserFileError(systemText(errno));
    int errorNumber = writeAll(file.get(), content);
    const int closeError = file.close();
    if (errorNumber == 0) errorNumber = closeError;
    if (errorNumber != 0) {
        static_cast<void>(::unlink(pattern.c_str()));
        throw UserFileError(systemText(errorNumber));
    }
    return pattern;
}

namespace {

// `path` with every symbolic link of its last component followed, relative
// links read against the link's own folder. A name that is not there is
// returned as it is: it will be created.
std::filesystem::path followLinks(const std::filesystem::path& path) {
    constexpr int kMaxLinks = 40;  // as the kernel's own limit
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error) throw UserFileError("is a symbolic link that cannot be read: " + error.message());
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw UserFileError("has too many levels of symbolic links");
}

std::string randomSuffix() {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 engine{std::random_device{}()};
    return std::to_string(engine()) + "-" + std::to_string(counter++);
}

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path path, WriteFaultInjector faults)
    : target_(followLinks(path)), faults_(std::move(faults)) {
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            throw UserFileError("is " + fileKindText(typeOf(status.st_mode)) + ", not a regular file");
        }
        // A read-only file is not silently replaced.
        Descriptor probe(::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (probe.get() < 0) throw UserFileError("cannot be written: " + systemText(errno));
        static_cast<void>(probe.close());
        targetExists_ = true;
    } else if (errno != ENOENT) {
        throw UserFileError("cannot be examined: " + systemText(errno));
    }

    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    int temporaryError = 0;
    for (int attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
        const std::filesystem::path candidate =
            directory / ("." + target_.filename().string() + "." + randomSuffix() + ".tmp");
        // 0666: the umask gives a new file its usual mode.
        descriptor_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            temporary_ = candidate;
        } else if (errno != EEXIST) {
            temporaryError = errno;
            break;
        }
    }
    if (descriptor_ < 0) {
        if (!targetExists_) {
            throw UserFileError("cannot be created: " + systemText(temporaryError != 0 ? temporaryError : EEXIST));
        }
        method_ = ReplaceMethod::direct;
        return;
    }
    if (targetExists_) {
        // The replacement keeps the file's mode, and its owner and group
        // where this process may give them (otherwise they become ours).
        if (::fchmod(descriptor_, status.st_mode & 07777) != 0) fail("cannot keep its mode: " + systemText(errno));
        static_cast<void>(::fchown(descriptor_, status.st_uid, status.st_gid));
    }
}

void FileReplacement::commit(std::string_view content) {
    if (done_) throw std::logic_error("FileReplacement: a second commit");
    int descriptor = descriptor_;
    Descriptor direct(-1);
    if (method_ == ReplaceMethod::direct) {
        direct.reset(::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (direct.get() < 0) fail("cannot be written: " + systemText(errno));
        struct stat status {};
        if (::fstat(direct.get(), &status) != 0 || !S_ISREG(status.st_mode)) fail("is no longer a regular file");
        descriptor = direct.get();
    }
    if (!stageAllowed(WriteStage::write)) {
        // What a full disk does: part of the data goes out, then the write fails.
        static_cast<void>(writeAll(descriptor, content.substr(0, std::min(content.size(), kPartialWriteBytes))));
        fail("cannot be written: " + systemText(ENOSPC));
    }
    if (const int error = writeAll(descriptor, content); error != 0) fail("cannot be written: " + systemText(error));
    if (method_ == ReplaceMethod::direct && ::ftruncate(descriptor, static_cast<off_t>(content.size())) != 0) {
        fail("cannot be written: " + systemText(errno));
    }
    if (!stageAllowed(WriteStage::flush)) fail("cannot be written: " + systemText(EIO));
    if (!stageAllowed(WriteStage::sync) || ::fsync(descriptor) != 0) {
        fail("cannot be synced to disk: " + systemText(stageAllowed(WriteStage::sync) ? errno : EIO));
    }
    if (!stageAllowed(WriteStage::close)) fail("cannot be closed: " + systemText(EIO));
    if (method_ == ReplaceMethod::direct) {
        if (const int error = direct.close(); error != 0) fail("cannot be closed: " + systemText(error));
        done_ = true;
        return;
    }
    const int closeResult = ::close(std::exchange(descriptor_, -1));
    if (closeResult != 0) fail("cannot be closed: " + systemText(errno));

    // The target may have changed since it was examined: never rename over
    // anything but a regular file.
    struct stat status {};
    if (::lstat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        fail("is " + fileKindText(typeOf(status.st_mode)) + " now, not a regular file");
    }
    if (!stageAllowed(WriteStage::rename)) fail("cannot be replaced: " + systemText(EIO));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("cannot be replaced: " + systemText(errno));
    temporary_.clear();
    done_ = true;
    // The rename itself reaches the disk with its directory. A file system
    // that cannot sync a directory (EINVAL) has nothing to sync.
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    Descriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0 && ::fsync(folder.get()) != 0 && errno != EINVAL) {
        throw UserFileError("was replaced, but its folder cannot be synced to disk: " + systemText(errno));
    }
}

void FileReplacement::discardTemporary() noexcept {
    // Already failing: the results only matter in that the file goes away,
    // and there is nobody left to tell if even that fails.
    if (descriptor_ >= 0) {
        static_cast<void>(::close(descriptor_));
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        static_cast<void>(::unlink(temporary_.c_str()));
        temporary_.clear();
    }
}

}  // namespace ps::files
