/*
 * Holds a uniquely named temporary file in the system's temporary directory, which mkstemp creates
 * in the constructor and which stays open through its descriptor. readAll reads the whole content
 * back from offset 0 with pread, and remove unlinks the file and throws on failure. The destructor
 * unlinks the file if remove has not, then closes the descriptor, reporting failures on standard
 * error instead of throwing.
 */
#include "firmware/temporary_plaintext.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>
#include <vector>

#include "firmware/firmware_error.h"

namespace ps::firmware {

namespace {

std::string systemMessage(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

}  // namespace

TemporaryPlaintext::TemporaryPlaintext() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) {
        throw FirmwareError("no temporary directory for the firmware plaintext: " + error.message());
    }
    std::string name = (directory / "program-software-firmware-XXXXXX").string();
    // mkstemp rewrites the six X characters in place, so it needs a writable, zero-terminated copy
    // of the name.
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    // mkstemp creates the file exclusively (O_EXCL) with mode 0600.
    descriptor_ = ::mkstemp(pattern.data());
    if (descriptor_ < 0) {
        const int errorNumber = errno;
        throw FirmwareError("cannot create the temporary firmware plaintext in " + directory.string() + ": " +
                            systemMessage(errorNumber));
    }
    path_ = pattern.data();
}

// A destructor must not throw, so failures here only go to standard error.
TemporaryPlaintext::~TemporaryPlaintext() {
    if (!removed_ && ::unlink(path_.c_str()) != 0) {
        const int errorNumber = errno;
        std::cerr << "program-software: cannot delete the temporary firmware plaintext " << path_.string() << ": "
                  << systemMessage(errorNumber) << '\n';
    }
    if (descriptor_ >= 0 && ::close(descriptor_) != 0) {
        const int errorNumber = errno;
        std::cerr << "program-software: cannot close the temporary firmware plaintext: "
                  << systemMessage(errorNumber) << '\n';
    }
}

std::string TemporaryPlaintext::readAll() const {
    std::string content;
    char buffer[16384];
    off_t offset = 0;
    for (;;) {
        // pread leaves the descriptor's file offset untouched, so reading always starts at byte 0
        // whatever that offset is; EINTR retries the same offset.
        const ssize_t count = ::pread(descriptor_, buffer, sizeof buffer, offset);
        if (count < 0) {
            const int errorNumber = errno;
            if (errorNumber == EINTR) {
                continue;
            }
            throw FirmwareError("cannot read the temporary firmware plaintext " + path_.string() + ": " +
                                systemMessage(errorNumber));
        }
        if (count == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
}

void TemporaryPlaintext::remove() {
    if (removed_) {
        return;
    }
    // removed_ is set only after a successful unlink, so after a failed remove the destructor
    // tries again.
    if (::unlink(path_.c_str()) != 0) {
        const int errorNumber = errno;
        throw FirmwareError("cannot delete the temporary firmware plaintext " + path_.string() + ": " +
                            systemMessage(errorNumber));
    }
    removed_ = true;
}

}  // namespace ps::firmware
