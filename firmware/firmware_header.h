#pragma once
// The header line of a firmware plaintext (line 0): the servo model the
// firmware is meant for, its module name and the "@" marker. Layout, in
// 1-based character positions: 2-3 and 4-5 the two model bytes as hexadecimal
// pairs, 6-13 the module name; the marker may stand anywhere in the line.
// Character 1 is not read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ps::firmware {

namespace header_layout {
inline constexpr char kMarker = '@';
inline constexpr std::size_t kModelPosition = 2;   // two pairs: 2-3 and 4-5
inline constexpr std::size_t kModelSize = 2;
inline constexpr std::size_t kNamePosition = 6;
inline constexpr std::size_t kNameLength = 8;      // characters 6-13
static_assert(kModelPosition + 2 * kModelSize == kNamePosition);
}  // namespace header_layout

struct FirmwareHeader {
    std::array<std::uint8_t, header_layout::kModelSize> model{};
    std::string moduleName;  // characters 6-13 with every blank removed (up to 8)
    bool hasMarker = false;  // whether the line contains "@" anywhere
};

// Reads the header from `line`. Throws FirmwareError (the pair conversion's
// text) when a model pair is not hexadecimal, whether or not the marker is there.
FirmwareHeader readHeader(std::string_view line);

// `text` with every blank (space) removed.
std::string withoutBlanks(std::string_view text);

}  // namespace ps::firmware
