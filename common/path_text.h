#pragma once
// Paths and their text. A path the user names arrives as UTF-8 text (the
// command line's arguments, a file dialog's answer) and becomes a path only
// through pathFromText; a path is printed in messages, logs and output only
// through pathText. On POSIX both are the bytes unchanged; on Windows the
// path is UTF-16 and both convert. (path::string() and a path made from a
// std::string use the ANSI code page on Windows, which cannot hold every
// file name.)

#include <filesystem>
#include <string>
#include <string_view>

namespace ps {

inline std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathFromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace ps
