#pragma once
// The bookkeeping every HID controller backend shares: device objects keyed
// by path, arrivals and unplugs found by comparing enumerations, check-out by
// ids, and destruction of an unplugged device only once nobody can still be
// using it. Backends supply the enumeration and the device objects.

#include <cstdint>
#include <memory>
#include <vector>

#include "link/device_enumeration.h"
#include "link/hid_device.h"

namespace ps::link {

// A device object of an enumerating backend: identity from the enumeration,
// transfers from the backend.
class EnumeratedDevice : public HidDevice {
public:
    explicit EnumeratedDevice(DeviceInfo info) : info_(std::move(info)) {}

    std::uint16_t vendorId() const override { return info_.vendorId; }
    std::uint16_t productId() const override { return info_.productId; }
    std::string productName() const override { return info_.productName; }
    std::string path() const override { return info_.path; }

    const DeviceInfo& info() const { return info_; }
    // True once the device has left; its transfers then fail.
    bool gone() const { return gone_; }
    // Called by the controller when the device leaves, before the unplug
    // notification. Backends close their handles here.
    virtual void markGone() { gone_ = true; }

private:
    DeviceInfo info_;
    bool gone_ = false;
};

class EnumeratingController : public HidController {
public:
    EnumeratingController() = default;
    EnumeratingController(const EnumeratingController&) = delete;
    EnumeratingController& operator=(const EnumeratingController&) = delete;
    // Destroys every device object: check every device in before.
    ~EnumeratingController() override;

    void setListener(HidControllerListener* listener) override;
    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    // A device that has left is destroyed here, unless this runs inside
    // refresh() (its own unplug notification): then when refresh() ends.
    void checkIn(HidDevice* device) override;
    // Removals are reported before arrivals. A refresh() from inside a
    // notification is ignored (the running one is not finished).
    void refresh() override;

    // Devices attached as of the last refresh(), in arrival order.
    std::vector<DeviceInfo> attachedDevices() const;

protected:
    // The devices attached now. Called once per refresh().
    virtual std::vector<DeviceInfo> enumerate() = 0;
    // Creates the object for an arrived device; does no I/O.
    virtual std::unique_ptr<EnumeratedDevice> createDevice(const DeviceInfo& info) = 0;
    // Destroys every device object now, without notifications; for backends
    // whose devices must go before the backend itself shuts down.
    void releaseAllDevices();

private:
    struct Entry {
        std::unique_ptr<EnumeratedDevice> device;
        bool checkedOut = false;
    };
    Entry* find(const HidDevice* device);
    void destroyReleasedDepartures();

    HidControllerListener* listener_ = nullptr;
    std::vector<Entry> attached_;
    std::vector<Entry> departed_;  // gone but still checked out, or inside their notification
    bool refreshing_ = false;
};

}  // namespace ps::link
