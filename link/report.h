#pragma once
// Layout of the 64-byte reports exchanged with the programming adapter and
// the table of command codes. Multi-byte values travel high byte first.

#include <cstddef>
#include <cstdint>

#include "link/hid_device.h"

namespace ps::link {

inline constexpr std::uint8_t kReportId = 4;

enum class Command : std::uint8_t {
    Identify = 138,          // 0x8A block read, address 0, 4 bytes: family + version
    ReadParameters = 205,    // 0xCD block read, address 0, 95 bytes
    WriteParameters = 203,   // 0xCB block write, address 0, 95 bytes
    FactoryDefault = 90,     // 0x5A block read, 1 byte, 0xAA acknowledges
    ReadAdapterConfig = 145, // 0x91 block read, address 0, 32 bytes
    WriteAdapterConfig = 144,// 0x90 block write at 0x0E00 (32 bytes), or config byte
    BootQuery = 128,         // 0x80 short, 5 given / 4 sent, 6-byte reply
    Challenge = 129,         // 0x81 short, 22 bytes, 22-byte reply
    FirmwareLine = 130,      // 0x82 short, 22 bytes masked, 1-byte reply
    CloseUpdate = 131,       // 0x83 short, 22 bytes, 1-byte reply
};

// Block request (ReadBlock, WriteBlock, identify, adapter configuration).
namespace block_request {
inline constexpr std::size_t kReportId = 0;
inline constexpr std::size_t kCommand = 1;
inline constexpr std::size_t kAddressHigh = 2;
inline constexpr std::size_t kAddressLow = 3;
inline constexpr std::size_t kLength = 4;
inline constexpr std::size_t kPayload = 5;
inline constexpr std::size_t kMaxChunk = 59;
static_assert(kPayload + kMaxChunk == kReportSize);
}  // namespace block_request

// Short request (SendReport).
namespace short_request {
inline constexpr std::size_t kReportId = 0;
inline constexpr std::size_t kCommand = 1;
inline constexpr std::size_t kCount = 2;
inline constexpr std::size_t kData = 3;
inline constexpr std::size_t kMaxData = 61;
static_assert(kData + kMaxData == kReportSize);
}  // namespace short_request

// Configuration-byte request (SetAdapterConfigByte): command 144, the value
// in byte 2; the bytes after it are whatever the previous request left.
namespace config_byte_request {
inline constexpr std::size_t kReportId = 0;
inline constexpr std::size_t kCommand = 1;
inline constexpr std::size_t kValue = 2;
}  // namespace config_byte_request

// Reply to every command.
namespace reply {
inline constexpr std::size_t kReportId = 0;
inline constexpr std::size_t kAck = 1;
inline constexpr std::size_t kError = 2;
inline constexpr std::size_t kPayload = 5;
inline constexpr std::size_t kMaxPayload = 59;
static_assert(kPayload + kMaxPayload == kReportSize);
}  // namespace reply

}  // namespace ps::link
