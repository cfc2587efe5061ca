// The user's files on Windows, in standard C++ and the C runtime: the same
// contracts as the POSIX file, with what the platform offers.
#include "common/user_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ps::files {

namespace {

std::string systemText(int errorNumber) { return std::generic_category().message(errorNumber); }

}  // namespace

std::string readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) throw UserFileError("cannot be opened: " + error.message());
    if (!std::filesystem::is_regular_file(status)) {
        throw UserFileError("is " + fileKindText(status.type()) + ", not a regular file");
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw UserFileError("cannot be examined: " + error.message());
    if (size > maxSize) {
        throw UserFileError("is too large: " + std::to_string(size) + " bytes, at most " + std::to_string(maxSize) +
                            " are accepted");
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) throw UserFileError("cannot be opened");
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw UserFileError("cannot be read");
    if (content.size() > maxSize) {
        throw UserFileError("is too large: more than " + std::to_string(maxSize) + " bytes, at most " +
                            std::to_string(maxSize) + " are accepted");
    }
    return content;
}

void createNewFile(const std::filesystem::path& path, std::string_view content) {
    int descriptor = -1;
    const errno_t opened = _wsopen_s(&descriptor, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                     _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (opened != 0) {
        if (opened == EEXIST) throw UserFileError("already exists");
        throw UserFileError("cannot be created: " + systemText(opened));
    }
    int errorNumber = 0;
    std::size_t written = 0;
    while (written < content.size() && errorNumber == 0) {
        const std::size_t chunk = std::min<std::size_t>(content.size() - written, 1u << 30);
        const int count = _write(descriptor, content.data() + written, static_cast<unsigned>(chunk));
        if (count < 0) {
            errorNumber = errno;
        } else {
            written += static_cast<std::size_t>(count);
        }
    }
    if (errorNumber == 0 && _commit(descriptor) != 0) errorNumber = errno;
    if (_close(descriptor) != 0 && errorNumber == 0) errorNumber = errno;
    if (errorNumber != 0) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw UserFileError("cannot be written: " + systemText(errorNumber));
    }
}

}  // namespace ps::files
