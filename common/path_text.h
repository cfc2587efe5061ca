#pragma once
// A path as UTF-8 text for messages, logs and output: the one way paths are
// printed. (path::string() is the narrow system encoding, which on Windows
// cannot hold every file name; path::c_str() is wide there.)

#include <filesystem>
#include <string>

namespace ps {

inline std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace ps
