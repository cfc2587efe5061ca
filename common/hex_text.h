#pragma once
// Hexadecimal digits, the one place that turns bytes into upper-case digit
// pairs and digit pairs back into bytes (state files, version texts, key
// settings, the cipher's helpers, firmware lines).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::hex {

// 0..15 for 0-9, a-f, A-F; -1 for any other character.
constexpr int digitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// The upper-case digit of a nibble (0..15).
constexpr char upperDigit(unsigned nibble) { return "0123456789ABCDEF"[nibble & 0x0F]; }

// Appends the byte as two upper-case digits, high nibble first.
inline void appendByte(std::string& text, std::uint8_t byte) {
    text.push_back(upperDigit(byte >> 4));
    text.push_back(upperDigit(byte));
}

inline std::string encode(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    text.reserve(2 * size);
    for (std::size_t index = 0; index < size; ++index) appendByte(text, bytes[index]);
    return text;
}

// The bytes of a text made only of digit pairs (either case), or nothing.
inline std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t index = 0; index < text.size(); index += 2) {
        const int high = digitValue(text[index]);
        const int low = digitValue(text[index + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace ps::hex
