#pragma once
// Layout of the adapter's 32-byte configuration record (read with command 145
// at address 0, written with command 144 at 0x0E00). Only its first byte is
// looked at: the configuration byte.

#include <cstddef>
#include <cstdint>

namespace ps::link::adapter_config {

inline constexpr std::size_t kRecordSize = 32;
inline constexpr std::uint16_t kReadAddress = 0x0000;
// The adapter takes request byte 2 of a 144 request as its new configuration
// byte; for the block write at this address that is the high byte, 14.
inline constexpr std::uint16_t kWriteAddress = 0x0E00;

inline constexpr std::size_t kConfigByte = 0;
// The setting the tool works with.
inline constexpr std::uint8_t kWorkingConfigByte = 14;
// A never-configured adapter.
inline constexpr std::uint8_t kUnsetConfigByte = 0;
static_assert((kWriteAddress >> 8) == kWorkingConfigByte);

}  // namespace ps::link::adapter_config
