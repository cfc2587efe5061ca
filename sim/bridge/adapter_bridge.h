#pragma once
// Connects a presented HID device to the simulated adapter: every output
// report the host writes goes to the simulator as a request, and its reply
// goes back as one input report. The simulator decides everything the
// adapter does (answers, faults); when it unplugs itself (an injected Unplug
// fault) the presented device is unplugged too, a real disconnect.

#include <cstddef>
#include <ostream>

#include "sim/bridge/hid_presenter.h"
#include "sim/simulated_adapter.h"

namespace ps::sim::bridge {

class AdapterBridge {
public:
    // Neither is owned; both outlive the bridge. `log` gets one line per
    // plug, unplug and rejected report.
    AdapterBridge(HidPresenter& presenter, SimulatedAdapter& adapter, std::ostream& log);

    // Plugs the adapter into the simulator and the host; throws as
    // HidPresenter::plug().
    void plug();
    void unplug();
    // Takes what waits on the presenter's fd and answers an output report.
    void serviceHost();

    std::size_t answered() const { return answered_; }
    std::size_t rejected() const { return rejected_; }

private:
    // Like the adapter's own HID layer: only whole reports of id 4 reach it.
    bool acceptable(const std::vector<std::uint8_t>& bytes);

    HidPresenter& presenter_;
    SimulatedAdapter& adapter_;
    std::ostream& log_;
    std::size_t answered_ = 0;
    std::size_t rejected_ = 0;
};

}  // namespace ps::sim::bridge
