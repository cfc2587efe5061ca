/*
 * Owns one stdio stream, which is closed exactly once: by close(), or else by the destructor.
 */
#include "cipher/stdio_file.h"

#include <string>

namespace ps::cipher {

StdioFile::StdioFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    const std::string narrowMode(mode);
    const std::wstring wideMode(narrowMode.begin(), narrowMode.end());
    stream_ = _wfopen(path.c_str(), wideMode.c_str());
#else
    stream_ = std::fopen(path.c_str(), mode);
#endif
}

StdioFile::~StdioFile() {
    if (stream_ != nullptr) {
        static_cast<void>(std::fclose(stream_));
    }
}

bool StdioFile::close() {
    if (stream_ == nullptr) {
        return true;
    }
    std::FILE* const stream = stream_;
    // Cleared first so the destructor never closes it again, because after fclose the stream is
    // gone even when the close fails.
    stream_ = nullptr;
    return std::fclose(stream) == 0;
}

}  // namespace ps::cipher
