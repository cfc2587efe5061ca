#pragma once
// The values the system leaves to its maker, chosen once and kept together.
// Encrypted firmware files and the boot loader depend on them: changing one
// makes existing *.sfw files unreadable or the update exchange unrecognised.

#include <array>
#include <cstdint>
#include <string_view>

namespace ps::open_values {

// USB ids of the programming adapter.
inline constexpr std::uint16_t kAdapterVendorId = 0x0471;   // 1137
inline constexpr std::uint16_t kAdapterProductId = 0x13AA;  // 5034

// Firmware key: 16 bytes, every byte this value. It is the default of the
// firmware-key setting (see firmware/firmware_key.h), never logged.
inline constexpr std::uint8_t kFirmwareKeyByte = 0x5C;

// Cipher file layout: check byte of the encrypted header and the initial
// vector of the CBC content.
inline constexpr std::uint8_t kHeaderCheckByte = 0xA5;
inline constexpr std::array<std::uint8_t, 16> kFileInitialVector = {
    0x3B, 0x71, 0xC4, 0x09, 0x5E, 0xE2, 0x17, 0x8D,
    0x60, 0xAF, 0x24, 0xD3, 0x92, 0x4B, 0xF8, 0x06};

// Boot loader exchanges of the firmware update: the whole payload of the
// boot query (command 128) and the first three payload bytes of the closing
// exchange (command 131).
inline constexpr std::array<std::uint8_t, 4> kBootQueryPattern = {0x42, 0x4F, 0x4F, 0x54};  // "BOOT"
inline constexpr std::array<std::uint8_t, 3> kClosingPattern = {0x45, 0x4E, 0x44};          // "END"

// The maker's web addresses (hidden hyperlink, support-link click area).
inline constexpr std::string_view kMakerWebAddress = "https://www.example.com/";
inline constexpr std::string_view kMakerSecondWebAddress = "https://www.example.com/support";
inline constexpr std::string_view kSocialMediaAddress = "https://www.example.com/community";

}  // namespace ps::open_values
