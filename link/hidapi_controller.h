#pragma once
// The HID controller on the platform's HID library (hidapi; the hidraw
// backend on Linux). The only part of the tool that talks to hidapi; no
// hidapi type leaves it.
//
// Every call runs on the thread that created the controller (hidapi is not
// thread-safe). refresh() re-enumerates all HID devices; front ends call it
// once their event loop runs, whenever the hotplug monitor signals a change
// (link/udev_monitor.h) and, where there is none, every kHotplugPollInterval.

#include <chrono>
#include <memory>
#include <vector>

#include "link/enumerating_controller.h"

namespace ps::link {

// Longest wait for an input report; expiry is a failed read.
inline constexpr std::chrono::milliseconds kDefaultReadTimeout{1000};

// One per process: hidapi's library state is global.
class HidapiController : public EnumeratingController {
public:
    // Initialises hidapi; throws std::runtime_error when it cannot.
    explicit HidapiController(std::chrono::milliseconds readTimeout = kDefaultReadTimeout);
    // Closes every device and shuts hidapi down. Check every device in before.
    ~HidapiController() override;

protected:
    // All HID devices (on Windows only those with the adapter's vendor and
    // product ids); an enumeration that finds nothing (hidapi does not
    // tell that apart from a failed one) counts as no device attached.
    std::vector<DeviceInfo> enumerate() override;
    // The device is opened at its first transfer, not here.
    std::unique_ptr<EnumeratedDevice> createDevice(const DeviceInfo& info) override;

private:
    std::chrono::milliseconds readTimeout_;
};

}  // namespace ps::link
