#pragma once
// The HID device controller the adapter link is built on: arrival and unplug
// notifications, check-out by ids, product string, synchronous 64-byte
// reports. Backends: hidapi (link/hidapi_controller.h) and the simulated
// adapter (sim/). Everything runs on one thread; no call may be made from
// another thread.

#include <array>
#include <cstdint>
#include <string>

namespace ps::link {

// Why a device's last transfer failed, as far as the backend knows.
struct DeviceError {
    // The system refused to open the device (no permission on its node).
    bool accessDenied = false;
    // The backend's own text (hidapi's hid_error), empty when it gave none.
    std::string text;
};

inline constexpr std::size_t kReportSize = 64;
using Report = std::array<std::uint8_t, kReportSize>;

// One HID device. The controller owns it; a front end holds it only between
// checkOutById and checkIn (or its unplug notification).
class HidDevice {
public:
    virtual ~HidDevice() = default;

    virtual std::uint16_t vendorId() const = 0;
    virtual std::uint16_t productId() const = 0;
    // USB product string, UTF-8 (empty when the device has none).
    virtual std::string productName() const = 0;
    // Platform path of the device (hidraw node, simulator name); identifies
    // it among several of the same kind.
    virtual std::string path() const = 0;

    // Writes one output report; byte 0 is the report id. Blocks until sent.
    // Input reports that arrived unasked before it (a reply later than its
    // read's time-out) are discarded first, so every read after this write
    // gets this request's reply. Returns false when the device is gone or
    // the write failed.
    virtual bool writeReport(const Report& report) = 0;
    // Reads one input report into `report` (byte 0 as the driver delivers it).
    // Waits at most the backend's read time-out (1 s for hidapi); expiry,
    // removal or an error return false.
    virtual bool readReport(Report& report) = 0;
    // The error of the last failed transfer; empty after a successful one.
    virtual DeviceError lastError() const { return {}; }
};

// Receives the controller's notifications, on the thread that runs
// HidController::refresh(). The device stays valid for the whole call, also
// when the listener checks it in during its own unplug notification.
class HidControllerListener {
public:
    virtual ~HidControllerListener() = default;
    virtual void onArrival(HidDevice& device) = 0;
    virtual void onDeviceUnplug(HidDevice& device) = 0;
};

class HidController {
public:
    virtual ~HidController() = default;

    virtual void setListener(HidControllerListener* listener) = 0;
    // Hands out the first device with these ids that is not checked out yet,
    // or nullptr. The caller returns it with checkIn.
    virtual HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Returns a checked-out device. Safe inside the device's own unplug
    // notification (destruction is deferred until the notification returns).
    virtual void checkIn(HidDevice* device) = 0;
    // Looks at the devices attached now and reports every change since the
    // last call to the listener: arrivals (on the first call: every device
    // present) and unplugs. Front ends call it once their event loop runs and
    // whenever the hotplug monitor signals a change.
    virtual void refresh() = 0;
};

}  // namespace ps::link
