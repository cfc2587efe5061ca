#pragma once
// One way of making the simulated adapter appear as a HID device on this
// machine. The bridge loop waits on fd(), takes the output reports the host
// wrote and answers each with one input report.

#include <optional>
#include <vector>

#include "link/hid_device.h"

namespace ps::sim::bridge {

class HidPresenter {
public:
    virtual ~HidPresenter() = default;

    // Makes the device appear; throws std::runtime_error when it cannot.
    virtual void plug() = 0;
    // Makes the device disappear as an unplug would. Never throws.
    virtual void unplug() = 0;
    virtual bool plugged() const = 0;

    // Readable when host traffic may wait; -1 when there is none to wait for
    // (unplugged). Owned by the presenter.
    virtual int fd() const = 0;
    // Handles what waits on fd() without blocking. Returns the bytes of one
    // output report the host wrote (report id in byte 0, as sent), or
    // nothing when the event was not an output report.
    virtual std::optional<std::vector<std::uint8_t>> takeOutputReport() = 0;
    // Sends one input report (64 bytes, report id in byte 0). False when it
    // could not be delivered (host gone, not read within a second).
    virtual bool sendInputReport(const link::Report& report) = 0;
};

}  // namespace ps::sim::bridge
