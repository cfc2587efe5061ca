#pragma once
// "-" as a file name: standard input where a file is read, standard output
// where one is written. The core opens files by path, so what comes on
// standard input is kept in a private temporary file for the command.

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>

namespace ps::cli {

inline constexpr const char* kStandardStream = "-";
// A firmware file or plaintext from standard input: far above any real one.
inline constexpr std::size_t kFirmwareInputLimit = 16u << 20;
// A configuration file from standard input (refused unless one block long).
inline constexpr std::size_t kSvoInputLimit = 95u * 64u;

inline bool isStandardStream(const std::filesystem::path& file) {
    return file.native().size() == 1 && file.native().front() == kStandardStream[0];
}

class InputFile {
public:
    // `file`: as given; "-" reads `input` (null: nothing to read) up to
    // `limit` bytes, more is refused with UsageError. `kind` names the file
    // for messages ("*.svo file").
    InputFile(const std::filesystem::path& file, std::istream* input, std::size_t limit, const std::string& kind);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The file to open.
    const std::filesystem::path& path() const { return path_; }
    // The name for messages: the path, or "standard input".
    const std::string& name() const { return name_; }
    bool fromStandardInput() const { return temporary_; }

private:
    std::filesystem::path path_;
    std::string name_;
    bool temporary_ = false;
};

// Copies the file at `path` to `out` (standard output); throws CommandFailure.
void copyFileTo(const std::filesystem::path& path, std::ostream& out);

}  // namespace ps::cli
