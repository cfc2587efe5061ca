#pragma once
// One entry of the simulated adapter's record: what reached it, what it
// answered, a read that found nothing, or a pause the host took.

#include <chrono>

#include "link/hid_device.h"

namespace ps::sim {

struct SimEvent {
    enum class Kind {
        Request,  // a request report written to the adapter
        Reply,    // a reply report the host read
        NoReply,  // a read that found no reply (time-out)
        Pause,    // the host's pause function ran
    };
    Kind kind = Kind::Request;
    link::Report report{};              // Request and Reply
    std::chrono::milliseconds pause{};  // Pause
};

}  // namespace ps::sim
