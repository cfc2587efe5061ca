#pragma once
// Test vectors are typed as hexadecimal text; this reads them independently
// of the component's own StrToHex.

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace ps::cipher::test {

inline std::vector<std::uint8_t> bytesFromHex(std::string_view text) {
    const auto nibble = [](char digit) -> int {
        if (digit >= '0' && digit <= '9') return digit - '0';
        if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
        if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
        throw std::invalid_argument("not a hexadecimal digit in test vector");
    };
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char digit : text) {
        if (digit == ' ') continue;  // vectors are grouped by block for reading
        if (high < 0) {
            high = nibble(digit);
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | nibble(digit)));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of digits in test vector");
    return bytes;
}

}  // namespace ps::cipher::test
