/*
 * Lets "-" stand for standard input: at most `limit` bytes are copied into a temporary file, the
 * core then opens that file's path, and the file is removed when the InputFile is destroyed. A
 * named file is used as given and never removed. copyFileTo streams a file's bytes to an output
 * stream.
 */
#include "cli/standard_streams.h"

#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli_error.h"
#include "common/path_text.h"
#include "common/user_file.h"

namespace ps::cli {

InputFile::InputFile(const std::filesystem::path& file, std::istream* input, std::size_t limit,
                     const std::string& kind)
    : path_(file), name_(pathText(file)) {
    if (!isStandardStream(file)) return;
    name_ = "standard input";
    if (input == nullptr) throw UsageError("There is no standard input to read a " + kind + " from.");
    // One byte more than the limit is requested, so input of exactly `limit` bytes is accepted and
    // anything longer shows as count > limit; for kSvoInputLimit, 6080 bytes pass and 6081 are
    // refused.
    std::vector<char> data(limit + 1);
    input->read(data.data(), static_cast<std::streamsize>(data.size()));
    const auto count = static_cast<std::size_t>(input->gcount());
    // A short read at end of input only sets eof and fail, so only bad() counts as a read error.
    if (input->bad()) throw UsageError("Cannot read the " + kind + " from standard input.");
    if (count > limit) {
        throw UsageError("Standard input holds more than " + std::to_string(limit) + " bytes: that is no " + kind +
                         ".");
    }
    try {
        path_ = files::createTemporaryFile("program-software-stdin.", std::string_view(data.data(), count));
    } catch (const files::UserFileError& error) {
        throw CommandFailure(std::string("Cannot keep standard input: ") + error.what());
    }
    // Marks the path for the destructor to remove; it is set only once the temporary file exists.
    temporary_ = true;
}

InputFile::~InputFile() {
    if (!temporary_) return;
    std::error_code ignored;  // a temporary file in the temporary directory
    std::filesystem::remove(path_, ignored);
}

void copyFileTo(const std::filesystem::path& path, std::ostream& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw CommandFailure("Cannot read " + pathText(path));
    out << file.rdbuf();
    out.flush();
    if (!out) throw CommandFailure("Cannot write to standard output");
}

}  // namespace ps::cli
