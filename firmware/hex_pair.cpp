/*
 * Converts the two characters at a 1-based position of a firmware line into one byte, such as "3C"
 * into 60, and throws FirmwareError when they are not one or two hexadecimal digits.
 */
#include "firmware/hex_pair.h"

#include <string>

#include "common/hex_text.h"
#include "firmware/firmware_error.h"

namespace ps::firmware {

std::uint8_t hexPair(std::string_view line, std::size_t position) {
    const std::size_t start = position - 1;
    // A position past the line's end, or 0 (whose start wraps around), gives empty digits, which
    // fail below.
    const std::string_view digits = start < line.size() ? line.substr(start, 2) : std::string_view{};
    int value = 0;
    bool valid = !digits.empty();
    for (const char character : digits) {
        const int digit = hex::digitValue(character);
        if (digit < 0) {
            valid = false;
            break;
        }
        value = value * 16 + digit;
    }
    if (!valid) {
        std::string message = "'$";
        message.append(digits);
        message += "' is not a valid integer value";
        throw FirmwareError(message);
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace ps::firmware
