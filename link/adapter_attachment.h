#pragma once
// Recognises the programming adapter among the HID controller's devices,
// checks and sets its configuration byte, announces it and starts the poll;
// detaches it on unplug. Handler names follow the window's event names.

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

    void jv1Arrival(HidDevice& device);
    void jv1DeviceUnplug(HidDevice& device);
    void OpenAdapter();
    bool InitAdapter();
    void CloseAdapterDisplay();
    // Releases a held device object (window destruction).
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
