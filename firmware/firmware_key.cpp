/*
 * Turns the key setting into 16 bytes: the environment variable's 32 hexadecimal digits when it is
 * set, the built-in default otherwise.
 */
#include "firmware/firmware_key.h"

#include <cstdlib>
#include <string>

#include "firmware/firmware_error.h"
#include "common/hex_text.h"

namespace ps::firmware {

FirmwareKey parseFirmwareKey(std::string_view hexDigits) {
    const std::string variable(kFirmwareKeyVariable);
    // Length is checked first, so the loop can read two digits per byte; the message reports only
    // the count, never the value.
    if (hexDigits.size() != 2 * kFirmwareKeyLength) {
        throw FirmwareError(variable + " must be 32 hexadecimal digits; it has " +
                            std::to_string(hexDigits.size()) + " characters");
    }
    FirmwareKey key{};
    for (std::size_t index = 0; index < kFirmwareKeyLength; ++index) {
        const int high = hex::digitValue(hexDigits[2 * index]);
        const int low = hex::digitValue(hexDigits[2 * index + 1]);
        if (high < 0 || low < 0) {
            throw FirmwareError(variable + " must be 32 hexadecimal digits; it holds another character");
        }
        // Each pair becomes one byte, high digit first: "a0" gives 160.
        key[index] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

FirmwareKey firmwareKeySetting() {
    const std::string variable(kFirmwareKeyVariable);
    const char* value = std::getenv(variable.c_str());
    // Only an unset variable falls back; a set but empty value reaches parseFirmwareKey and fails
    // its length check.
    if (value == nullptr) {
        return defaultFirmwareKey();
    }
    return parseFirmwareKey(value);
}

}  // namespace ps::firmware
