#pragma once
// The simulated device's answer to one request, before it is framed as a reply report.

#include <cstdint>
#include <vector>

namespace ps::sim {

struct DeviceResponse {
    std::uint8_t ack = 1;
    std::uint8_t error = 0;
    std::vector<std::uint8_t> payload;  // at most 59 bytes, from reply byte 5

    static DeviceResponse refused() { return DeviceResponse{0, 0, {}}; }
};

}  // namespace ps::sim
