#pragma once
// Where the firmware update's random bytes come from (challenge, fill of the
// erase and write requests). Every byte is in 0..254; 255 never occurs.

#include <cstdint>
#include <functional>

namespace ps::firmware {

inline constexpr int kMaxRandomByte = 254;

// Returns the next random byte; called once per byte, in request order.
using RandomByteSource = std::function<std::uint8_t()>;

// A std::mt19937 seeded from std::random_device, drawn through a uniform
// distribution over 0..254. Each source has its own generator.
RandomByteSource standardRandomBytes();

}  // namespace ps::firmware
