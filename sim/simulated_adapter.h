#pragma once
// The simulated programming adapter with its servo: a whole device that
// answers every request report the way the real adapter does, keeps its state
// in a SimState (sim/sim_state.h) and records every request, reply and pause.
//
// The adapter answers regardless of its configuration byte. It serves:
//   145 block read of its 32-byte configuration record (configuration byte first);
//   144 takes request byte 2 as its new configuration byte (the block write to
//       0x0E00 sets 14, the configuration-byte request sets its value);
//   138 block read of the identify record (family byte, three version bytes);
//   205 / 203 block read / write of the servo's 95-byte block at any address;
//   90  restores the factory block and answers 0xAA in the first payload byte;
//   128..131 the servo's boot loader (sim/boot_loader.h).
// While an interrupted update has left no application (firmware.complete
// false) the servo commands 138, 205, 203 and 90 are refused with ack 0;
// the boot loader still answers.
// Servo commands without a servo, block requests of length 0, above 59 or past
// the end of the memory, and unknown commands are answered with ack 0.
// Faults (SimState::faults) are applied before a request is carried out.
//
// Not thread-safe: one thread, like everything in the tool.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "link/hid_device.h"
#include "sim/boot_loader.h"
#include "sim/sim_event.h"
#include "sim/sim_state.h"

namespace ps::sim {

class SimulatedAdapter {
public:
    // `randomSeed` drives the boot loader's challenge answers (reproducible runs).
    explicit SimulatedAdapter(SimState state = SimState{}, std::uint32_t randomSeed = 1);

    // The state; tests and front ends may change it between exchanges.
    SimState& state() { return state_; }
    const SimState& state() const { return state_; }

    // Presence. Each plug-in makes a new device: objects of an earlier one
    // stay dead. Replies not yet read are lost either way.
    void plug();
    void unplug();
    bool present() const { return state_.adapter.present; }
    std::uint64_t generation() const { return generation_; }
    void plugServo();
    void unplugServo();

    // The device side of a transfer (used by SimController's device objects).
    // A request to an absent adapter is not taken: false. Otherwise the
    // request is recorded and its reply, if any, queued.
    bool writeRequest(const link::Report& request);
    // Hands out the oldest queued reply after latencyMs; false (recorded as
    // NoReply) when none waits or the adapter is absent.
    bool readReply(link::Report& reply);
    // The host side drops replies nobody read before it sends a request.
    void discardPendingReplies() { pendingReplies_.clear(); }

    // The record, in order. Recording can be switched off for long runs.
    const std::vector<SimEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    void setRecording(bool recording) { recording_ = recording; }
    void recordPause(std::chrono::milliseconds duration);
    // Convenience views of the record.
    std::vector<link::Report> requests() const;
    std::vector<link::Report> replies() const;

private:
    std::optional<DeviceResponse> respond(const link::Report& request);
    DeviceResponse carryOut(const link::Report& request);
    void record(SimEvent event);

    SimState state_;
    BootLoader bootLoader_;
    std::uint64_t generation_ = 1;
    // A reply and the moment the adapter has it ready (its request's write
    // plus latencyMs), as a USB device that answers after a fixed delay.
    struct PendingReply {
        link::Report report;
        std::chrono::steady_clock::time_point readyAt;
    };
    std::deque<PendingReply> pendingReplies_;
    std::map<std::uint8_t, int> requestCounts_;
    std::vector<SimEvent> events_;
    bool recording_ = true;
};

}  // namespace ps::sim
