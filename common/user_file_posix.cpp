#include "common/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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
    // The result of close(2): 0, or the errno value.
    int close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0 ? 0 : errno;
    }

private:
    int descriptor_;
};

std::string tooLarge(std::uintmax_t size, std::uintmax_t maxSize, bool atLeast) {
    return std::string("is too large: ") + (atLeast ? "more than " : "") + std::to_string(size) +
           " bytes, at most " + std::to_string(maxSize) + " are accepted";
}

}  // namespace

std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is
    // checked before anything is read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) throw UserFileError("cannot be opened: " + systemText(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw UserFileError("cannot be examined: " + systemText(errno));
    if (!S_ISREG(status.st_mode)) {
        throw UserFileError("is " + fileKindText(typeOf(status.st_mode)) + ", not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxSize) {
        throw UserFileError(tooLarge(static_cast<std::uintmax_t>(status.st_size), maxSize, false));
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw UserFileError("cannot be read: " + systemText(errno));
        }
        if (count == 0) break;
        // The file may grow while it is read.
        if (content.size() + static_cast<std::size_t>(count) > maxSize) {
            throw UserFileError(tooLarge(maxSize, maxSize, true));
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    // Only read from: a failing close loses nothing.
    static_cast<void>(file.close());
    return content;
}

void createNewFile(const std::filesystem::path& path, std::string_view content) {
    // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (file.get() < 0) {
        const int errorNumber = errno;
        if (errorNumber == EEXIST) throw UserFileError("already exists");
        throw UserFileError("cannot be created: " + systemText(errorNumber));
    }
    int errorNumber = 0;
    std::size_t written = 0;
    while (written < content.size() && errorNumber == 0) {
        const ssize_t count = ::write(file.get(), content.data() + written, content.size() - written);
        if (count < 0) {
            if (errno != EINTR) errorNumber = errno;
        } else {
            written += static_cast<std::size_t>(count);
        }
    }
    if (errorNumber == 0 && ::fsync(file.get()) != 0) errorNumber = errno;
    const int closeError = file.close();
    if (errorNumber == 0) errorNumber = closeError;
    if (errorNumber != 0) {
        static_cast<void>(::unlink(path.c_str()));
        throw UserFileError("cannot be written: " + systemText(errorNumber));
    }
}

}  // namespace ps::files
