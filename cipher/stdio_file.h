#pragma once
// An owned C stdio stream, opened from a std::filesystem::path with a stdio
// mode ("rb", "r+b", "w+b"), so the file operations keep stdio's open
// semantics exactly. The caller checks every fread/fwrite count and close().

#include <cstdio>
#include <filesystem>

namespace ps::cipher {

class StdioFile {
public:
    // Opens path with a C stdio mode ("rb", "r+b", "w+b" ...). Test with
    // isOpen(); a failed open leaves no file behind beyond what fopen does.
    StdioFile(const std::filesystem::path& path, const char* mode);
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    // Closes without looking at the result: only reached on paths whose
    // outcome is already a failure, or after close() (then it does nothing).
    ~StdioFile();

    bool isOpen() const { return stream_ != nullptr; }
    std::FILE* get() const { return stream_; }

    // Flushes and closes; false when either fails (data written may be lost).
    bool close();

private:
    std::FILE* stream_ = nullptr;
};

}  // namespace ps::cipher
