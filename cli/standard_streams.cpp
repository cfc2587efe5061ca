#include "cli/standard_streams.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_error.h"

namespace ps::cli {

InputFile::InputFile(const std::string& name, std::istream* input, std::size_t limit, const std::string& kind)
    : path_(name), name_(name) {
    if (!isStandardStream(name)) return;
    name_ = "standard input";
    if (input == nullptr) throw UsageError("There is no standard input to read a " + kind + " from.");
    std::vector<char> data(limit + 1);
    input->read(data.data(), static_cast<std::streamsize>(data.size()));
    const auto count = static_cast<std::size_t>(input->gcount());
    if (input->bad()) throw UsageError("Cannot read the " + kind + " from standard input.");
    if (count > limit) {
        throw UsageError("Standard input holds more than " + std::to_string(limit) + " bytes: that is no " + kind +
                         ".");
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "program-software-stdin.XXXXXX").string();
    const int descriptor = ::mkstemp(pattern.data());  // created for the user only
    if (descriptor < 0) throw CommandFailure(std::string("Cannot keep standard input: ") + std::strerror(errno));
    path_ = pattern;
    temporary_ = true;
    std::size_t written = 0;
    while (written < count) {
        const ssize_t step = ::write(descriptor, data.data() + written, count - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            const std::string reason = std::strerror(errno);
            ::close(descriptor);
            ::unlink(path_.c_str());
            throw CommandFailure("Cannot keep standard input: " + reason);
        }
        written += static_cast<std::size_t>(step);
    }
    if (::close(descriptor) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(path_.c_str());
        throw CommandFailure("Cannot keep standard input: " + reason);
    }
}

InputFile::~InputFile() {
    if (!temporary_) return;
    std::error_code ignored;  // a temporary file in the temporary directory
    std::filesystem::remove(path_, ignored);
}

void copyFileTo(const std::filesystem::path& path, std::ostream& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw CommandFailure("Cannot read " + path.string());
    out << file.rdbuf();
    out.flush();
    if (!out) throw CommandFailure("Cannot write to standard output");
}

}  // namespace ps::cli
