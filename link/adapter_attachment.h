#pragma once
// Recognises the programming adapter among the HID controller's devices,
// checks and sets its configuration byte, announces it and starts the poll;
// detaches it on unplug. Handler names follow the window's event names.
// Holds references only: every referenced object must outlive it.

#include <array>
#include <cstdint>

#include "link/front_end.h"
#include "link/hid_device.h"
#include "link/link_state.h"
#include "link/report_transport.h"

namespace ps::link {

class AdapterAttachment {
public:
    AdapterAttachment(LinkState& state, ReportTransport& transport, HidController& controller,
                      MessageLog& log, LinkDisplay& display, PollTimer& pollTimer);

    // Controller notification: a device with the adapter's ids is checked out
    // (unless one is held already), initialised and announced; any other
    // device is ignored.
    void jv1Arrival(HidDevice& device);
    // Controller notification: the held adapter is released and the display
    // reset. Other devices, and another adapter than the held one, are ignored.
    void jv1DeviceUnplug(HidDevice& device);
    // Initialises the held adapter; on success: log cleared, "Info:" and
    // "Adapter plug-in!" logged, connected indicator, poll timer started.
    // On failure nothing is shown.
    void OpenAdapter();
    // The configuration exchange: true when the adapter's configuration byte
    // is (or after set-up becomes) 14. A failed first reading is a failure.
    bool InitAdapter();
    // adapterReady cleared, "Adapter remove!" if announced before, the six
    // information labels back to their captions. Leaves the poll timer alone.
    void CloseAdapterDisplay();
    // Releases a held device object (window destruction); the link is then
    // detached without anything being shown.
    void releaseDevice();

    const std::array<std::uint8_t, 32>& adapterConfig() const { return adapterConfig_; }

private:
    LinkState& state_;
    ReportTransport& transport_;
    HidController& controller_;
    MessageLog& log_;
    LinkDisplay& display_;
    PollTimer& pollTimer_;
    std::array<std::uint8_t, 32> adapterConfig_{};
};

}  // namespace ps::link
