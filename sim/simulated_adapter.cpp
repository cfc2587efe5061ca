/*
 * Simulates the adapter and servo behind the report link. writeRequest records a request and
 * passes it to respond, which applies an injected fault or lets carryOut act on the SimState, and
 * queues the framed reply to be ready latencyMs later. readReply waits for that time and hands
 * replies out in the order they were queued. Per-command request counts last for the simulator's
 * life, so a fault fires at the nth request carrying its command. Plugging and unplugging drop
 * queued replies, and unplugging also resets the boot loader.
 */
#include "sim/simulated_adapter.h"

#include <algorithm>
#include <span>
#include <thread>
#include <utility>

#include "link/adapter_config.h"
#include "link/report.h"

namespace ps::sim {

namespace {

using link::Command;

// The address is big-endian: high byte 0x01 and low byte 0x20 give 0x0120.
std::uint16_t requestAddress(const link::Report& request) {
    return static_cast<std::uint16_t>((request[link::block_request::kAddressHigh] << 8) |
                                      request[link::block_request::kAddressLow]);
}

// The chunk a block request names, if it lies inside `memorySize` bytes.
std::optional<std::pair<std::size_t, std::size_t>> blockRange(const link::Report& request, std::size_t memorySize) {
    // Empty chunks, chunks longer than kMaxChunk and chunks running past the end are refused. The
    // sum is computed in size_t so it cannot wrap: address 90 with length 10 over 95 bytes ends at
    // 100 and is refused.
    const std::size_t address = requestAddress(request);
    const std::size_t length = request[link::block_request::kLength];
    if (length == 0 || length > link::block_request::kMaxChunk || address + length > memorySize) {
        return std::nullopt;
    }
    return std::make_pair(address, length);
}

DeviceResponse blockRead(const link::Report& request, std::span<const std::uint8_t> memory) {
    // The payload is a copy of the addressed bytes. An out-of-range chunk is refused with ack 0,
    // not trimmed to fit.
    const auto range = blockRange(request, memory.size());
    if (!range) {
        return DeviceResponse::refused();
    }
    DeviceResponse response;
    const auto first = memory.begin() + static_cast<std::ptrdiff_t>(range->first);
    response.payload.assign(first, first + static_cast<std::ptrdiff_t>(range->second));
    return response;
}

DeviceResponse blockWrite(const link::Report& request, std::span<std::uint8_t> memory) {
    // The chunk is copied from the request's payload into memory in place. An invalid range leaves
    // memory unchanged.
    const auto range = blockRange(request, memory.size());
    if (!range) {
        return DeviceResponse::refused();
    }
    std::copy_n(request.begin() + link::block_request::kPayload, range->second,
                memory.begin() + static_cast<std::ptrdiff_t>(range->first));
    return DeviceResponse{};
}

link::Report frameReply(const DeviceResponse& response) {
    link::Report reply{};
    reply[link::reply::kReportId] = link::kReportId;
    reply[link::reply::kAck] = response.ack;
    reply[link::reply::kError] = response.error;
    // A payload longer than kMaxPayload is cut off, and reply bytes beyond the payload stay zero.
    std::copy_n(response.payload.begin(), std::min(response.payload.size(), link::reply::kMaxPayload),
                reply.begin() + link::reply::kPayload);
    return reply;
}

}  // namespace

SimulatedAdapter::SimulatedAdapter(SimState state, std::uint32_t randomSeed)
    : state_(std::move(state)), bootLoader_(randomSeed) {}

void SimulatedAdapter::plug() {
    // Plugging in an adapter that is already present changes nothing, so generation_ only advances
    // on a real plug-in.
    if (state_.adapter.present) {
        return;
    }
    state_.adapter.present = true;
    ++generation_;
    pendingReplies_.clear();
}

void SimulatedAdapter::unplug() {
    // This runs even when the adapter is already absent. Queued replies are lost, so the next
    // readReply gets none.
    state_.adapter.present = false;
    pendingReplies_.clear();
    // Without power the servo's boot loader forgets the update in progress.
    bootLoader_.reset();
}

void SimulatedAdapter::plugServo() { state_.servo.present = true; }

void SimulatedAdapter::unplugServo() {
    // The boot loader is reset, but the firmware state is kept, so an interrupted update stays
    // interrupted.
    state_.servo.present = false;
    bootLoader_.reset();
}

void SimulatedAdapter::record(SimEvent event) {
    // Events are kept only while recording_ is set.
    if (recording_) {
        events_.push_back(event);
    }
}

void SimulatedAdapter::recordPause(std::chrono::milliseconds duration) {
    record(SimEvent{SimEvent::Kind::Pause, {}, duration});
}

bool SimulatedAdapter::writeRequest(const link::Report& request) {
    // A request to an absent adapter fails and is not recorded. Otherwise it is accepted even when
    // no reply comes, and the missing reply shows up later as a failed read.
    if (!state_.adapter.present) {
        return false;
    }
    record(SimEvent{SimEvent::Kind::Request, request, {}});
    if (const std::optional<DeviceResponse> response = respond(request)) {
        // The ready time is fixed when the request is written, so the latency overlaps with
        // whatever the caller does before reading.
        const auto readyAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(state_.latencyMs);
        pendingReplies_.push_back(PendingReply{frameReply(*response), readyAt});
    }
    return true;
}

namespace {

// Sleeps most of the way and spins the rest: a plain sleep overshoots by a
// good fraction of a millisecond, which would swamp the latency it models.
void waitUntil(std::chrono::steady_clock::time_point deadline) {
    constexpr auto kSpinMargin = std::chrono::microseconds(200);
    if (std::chrono::steady_clock::now() + kSpinMargin < deadline) {
        std::this_thread::sleep_until(deadline - kSpinMargin);
    }
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

}  // namespace

bool SimulatedAdapter::readReply(link::Report& reply) {
    // An absent adapter or an empty queue fails at once, without waiting for any latency, and is
    // recorded as NoReply.
    if (!state_.adapter.present || pendingReplies_.empty()) {
        record(SimEvent{SimEvent::Kind::NoReply, {}, {}});
        return false;
    }
    waitUntil(pendingReplies_.front().readyAt);
    reply = pendingReplies_.front().report;
    pendingReplies_.pop_front();
    record(SimEvent{SimEvent::Kind::Reply, reply, {}});
    return true;
}

std::optional<DeviceResponse> SimulatedAdapter::respond(const link::Report& request) {
    const std::uint8_t command = request[link::block_request::kCommand];
    // Every request is counted before the fault check, faulted or not, so nth is the command's
    // position over the simulator's life. Only the first fault matching both command and count
    // applies.
    const int count = ++requestCounts_[command];
    const auto fault = std::find_if(state_.faults.begin(), state_.faults.end(), [&](const Fault& candidate) {
        return candidate.command == command && candidate.nth == count;
    });
    if (fault == state_.faults.end()) {
        return carryOut(request);
    }
    switch (fault->kind) {
    case FaultKind::NoReply:
        return std::nullopt;
    case FaultKind::Unplug:
        // The adapter goes away before any reply is queued, and the queue is cleared, so replies
        // still waiting are lost as well.
        unplug();
        return std::nullopt;
    case FaultKind::Ack0:
        return DeviceResponse::refused();
    case FaultKind::Error:
        return DeviceResponse{1, 1, {}};
    case FaultKind::WrongReply: {
        // The request is still carried out. An empty payload first gets a zero byte so there is a
        // byte to raise, which makes it 1, and 255 wraps to 0.
        DeviceResponse response = carryOut(request);
        if (response.payload.empty()) {
            response.payload.push_back(0);
        }
        ++response.payload[0];
        return response;
    }
    }
    // A kind the switch does not list gets no reply.
    return std::nullopt;
}

DeviceResponse SimulatedAdapter::carryOut(const link::Report& request) {
    ServoState& servo = state_.servo;
    const auto command = static_cast<Command>(request[link::block_request::kCommand]);
    // A servo whose update was interrupted runs only its boot loader.
    const bool application = servo.present && state_.firmware.complete;
    switch (command) {
    // Adapter config commands work even when the servo is absent or its application is gone. The
    // config byte sits at its offset in an otherwise zero record, read as a block chunk.
    case Command::ReadAdapterConfig: {
        std::array<std::uint8_t, link::adapter_config::kRecordSize> record{};
        record[link::adapter_config::kConfigByte] = state_.adapter.configByte;
        return blockRead(request, record);
    }
    case Command::WriteAdapterConfig:
        state_.adapter.configByte = request[link::config_byte_request::kValue];
        return DeviceResponse{};
    case Command::Identify: {
        if (!application) {
            return DeviceResponse::refused();
        }
        // Identify serves the family byte followed by the three version bytes, and the request's
        // address and length pick from these four bytes.
        const std::array<std::uint8_t, kIdentifySize> identify{servo.familyByte, servo.versionBytes[0],
                                                               servo.versionBytes[1], servo.versionBytes[2]};
        return blockRead(request, identify);
    }
    case Command::ReadParameters:
        return application ? blockRead(request, servo.block) : DeviceResponse::refused();
    case Command::WriteParameters:
        return application ? blockWrite(request, servo.block) : DeviceResponse::refused();
    case Command::FactoryDefault:
        if (!application) {
            return DeviceResponse::refused();
        }
        // The whole parameter block is restored from the factory copy before the reply is sent.
        servo.block = servo.factoryBlock;
        return DeviceResponse{1, 0, {kFactoryDefaultDone}};
    case Command::BootQuery:
    case Command::Challenge:
    case Command::FirmwareLine:
    case Command::CloseUpdate: {
        // Boot loader commands only need a present servo, not a running application, so a
        // half-flashed servo can still be updated. A count above kMaxData is refused before any
        // data reaches the boot loader.
        const std::uint8_t count = request[link::short_request::kCount];
        if (!servo.present || count > link::short_request::kMaxData) {
            return DeviceResponse::refused();
        }
        return bootLoader_.handle(command, count, request.data() + link::short_request::kData, state_.bootloader,
                                  state_.firmware);
    }
    }
    // Any other command byte is refused with ack 0.
    return DeviceResponse::refused();
}

std::vector<link::Report> SimulatedAdapter::requests() const {
    // requests and replies both filter the recorded events, so they are empty unless recording was
    // on.
    std::vector<link::Report> found;
    for (const SimEvent& event : events_) {
        if (event.kind == SimEvent::Kind::Request) {
            found.push_back(event.report);
        }
    }
    return found;
}

std::vector<link::Report> SimulatedAdapter::replies() const {
    std::vector<link::Report> found;
    for (const SimEvent& event : events_) {
        if (event.kind == SimEvent::Kind::Reply) {
            found.push_back(event.report);
        }
    }
    return found;
}

}  // namespace ps::sim
