/*
 * blockRequest and shortRequest write into a zeroed report. blockRequest lays out the command, a
 * big-endian address, a length and a payload from byte 5, while shortRequest lays out the command,
 * a byte count and data from byte 3. roundTrip then does one write and one read, and payloadOf
 * slices a reply from byte 5.
 */
#pragma once
// Builds request reports and runs single exchanges directly on the simulated
// adapter, below the transport, so each answer can be examined raw.

#include <cstdint>
#include <optional>
#include <vector>

#include "link/report.h"
#include "sim/simulated_adapter.h"

namespace ps::test {

inline link::Report blockRequest(std::uint8_t command, std::uint16_t address, std::uint8_t length,
                                 const std::vector<std::uint8_t>& payload = {}) {
    link::Report request{};
    request[0] = link::kReportId;
    request[1] = command;
    request[2] = static_cast<std::uint8_t>(address >> 8);
    request[3] = static_cast<std::uint8_t>(address & 0xFF);
    request[4] = length;
    // Callers keep the payload within the report from byte 5 on; shortRequest's data likewise from
    // byte 3.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        request[5 + i] = payload[i];
    }
    return request;
}

inline link::Report shortRequest(std::uint8_t command, const std::vector<std::uint8_t>& data) {
    link::Report request{};
    request[0] = link::kReportId;
    request[1] = command;
    request[2] = static_cast<std::uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        request[3 + i] = data[i];
    }
    return request;
}

// The reply, or nullopt when none came.
inline std::optional<link::Report> roundTrip(sim::SimulatedAdapter& adapter, const link::Report& request) {
    // A refused write and a missing reply both come back as nullopt, so callers cannot tell them
    // apart.
    if (!adapter.writeRequest(request)) {
        return std::nullopt;
    }
    link::Report reply{};
    if (!adapter.readReply(reply)) {
        return std::nullopt;
    }
    return reply;
}

inline std::vector<std::uint8_t> payloadOf(const link::Report& reply, std::size_t length) {
    // The length must keep 5 + length within the report.
    return std::vector<std::uint8_t>(reply.begin() + 5, reply.begin() + 5 + static_cast<std::ptrdiff_t>(length));
}

}  // namespace ps::test
