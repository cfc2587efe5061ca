#pragma once
// Sizes of the memories the simulated adapter serves.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ps::sim {

// The servo's parameter block (commands 205 / 203 / 90).
inline constexpr std::size_t kServoBlockSize = 95;
using ServoBlock = std::array<std::uint8_t, kServoBlockSize>;

// The identify record (command 138): family byte, then three version bytes.
inline constexpr std::size_t kIdentifySize = 4;

// Reply byte that acknowledges the factory default (command 90).
inline constexpr std::uint8_t kFactoryDefaultDone = 0xAA;

}  // namespace ps::sim
