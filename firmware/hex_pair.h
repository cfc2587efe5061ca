#pragma once
// The hexadecimal pair of the firmware file: two characters of a line, read as
// one byte. The runtime rule behind it: "$" is put in front of the text and the
// result is converted as a hexadecimal integer, so one or two hexadecimal
// digits (either letter case) are accepted, and anything else is an error.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ps::firmware {

// The pair at the 1-based character positions `position` and `position` + 1
// of `line`. Shorter when the line ends earlier (one digit is still a valid
// number), empty beyond its end. Throws FirmwareError "'$G1' is not a valid
// integer value" (showing the "$"-prefixed text) when the text is not one or
// two hexadecimal digits.
std::uint8_t hexPair(std::string_view line, std::size_t position);

}  // namespace ps::firmware
