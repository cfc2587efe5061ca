#pragma once
// The servo's simulated boot loader: answers the boot query, the challenge,
// the masked erase and write requests and the closing exchange (commands
// 128..131, short requests). It checks every request as a careful device
// would and refuses (ack 0) what it cannot take.
//
// Records longer than 17 data bytes cannot travel whole in a 22-byte request;
// the loader stores the data bytes that arrived and answers with the checksum
// of what it received, so the host sees the mismatch.

#include <array>
#include <cstdint>
#include <optional>
#include <random>

#include "link/report.h"
#include "sim/device_response.h"
#include "sim/sim_state.h"

namespace ps::sim {

inline constexpr std::size_t kUpdatePayloadSize = 22;
inline constexpr std::uint8_t kEraseMarker = 0x0A;
inline constexpr std::uint8_t kWriteMarker = 0x3A;
inline constexpr std::uint8_t kEraseDone = 0x55;

class BootLoader {
public:
    explicit BootLoader(std::uint32_t randomSeed) : random_(randomSeed) {}

    // `data` holds the `count` data bytes of the short request.
    DeviceResponse handle(link::Command command, std::uint8_t count, const std::uint8_t* data,
                          const BootloaderState& loader, FirmwareState& firmware);
    // Forgets the update in progress (servo unplugged).
    void reset() { mask_.reset(); }
    const std::optional<std::array<std::uint8_t, kUpdatePayloadSize>>& mask() const { return mask_; }

private:
    DeviceResponse firmwareLine(std::uint8_t count, const std::uint8_t* data, FirmwareState& firmware);

    std::mt19937 random_;
    std::optional<std::array<std::uint8_t, kUpdatePayloadSize>> mask_;
    // No erase or write line has arrived since the last challenge.
    bool imageUntouched_ = true;
};

}  // namespace ps::sim
