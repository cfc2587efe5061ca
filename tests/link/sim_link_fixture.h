#pragma once
// A link to the simulated adapter, as the front end sets it up: controller,
// link state with the adapter checked out, transport with recorded pauses.

#include <utility>

#include "common/open_values.h"
#include "link/link_state.h"
#include "link/report_transport.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"

namespace ps::test {

struct SimLink {
    explicit SimLink(sim::SimState simState = {}) : adapter(std::move(simState)) {
        controller.refresh();
        state.hidDevice =
            controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
        state.adapterCheckedOut = state.hidDevice != nullptr;
        state.adapterReady = state.hidDevice != nullptr;
    }
    ~SimLink() {
        if (state.hidDevice != nullptr) {
            controller.checkIn(state.hidDevice);
        }
    }

    sim::SimulatedAdapter adapter;
    sim::SimController controller{adapter};
    link::LinkState state;
    link::ReportTransport transport{state, sim::recordingPause(adapter)};
};

}  // namespace ps::test
