#pragma once
// The firmware key: the 16-byte AES key that encrypted *.sfw files are made
// with. Its default is built in (every byte open_values::kFirmwareKeyByte);
// the environment variable PROGRAM_SOFTWARE_FIRMWARE_KEY, 32 hexadecimal
// digits, replaces it. The key is secret enough never to be logged, shown or
// put into an error message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/open_values.h"

namespace ps::firmware {

inline constexpr std::size_t kFirmwareKeyLength = 16;
using FirmwareKey = std::array<std::uint8_t, kFirmwareKeyLength>;

inline constexpr std::string_view kFirmwareKeyVariable = "PROGRAM_SOFTWARE_FIRMWARE_KEY";

constexpr FirmwareKey defaultFirmwareKey() {
    FirmwareKey key{};
    key.fill(open_values::kFirmwareKeyByte);
    return key;
}

// The key from 32 hexadecimal digits (either letter case, nothing else, no
// blanks). Throws FirmwareError naming the variable and what is wrong
// (never the value) otherwise.
FirmwareKey parseFirmwareKey(std::string_view hexDigits);

// The key setting, read when a firmware file is to be decrypted: the
// variable's value when it is set (an empty or malformed value throws
// FirmwareError, it is never ignored), the default otherwise.
FirmwareKey firmwareKeySetting();

}  // namespace ps::firmware
