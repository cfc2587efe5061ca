#pragma once
// A HID controller that can be told, from any thread, to stop all device
// work: it wraps the controller the core runs on, and once its stop flag is
// set every exchange that has not begun fails at once, as if the device had left.
// An exchange under way (a write and the read of its reply) is finished
// first, so a command ends after its current exchange, by its own failure
// path, and never blocks the thread that waits for it for longer than one
// transfer's time-out.
//
// Every call runs on the device worker's thread, like the
// wrapped controller's. Devices handed out are wrappers owned by this object;
// notifications name the wrapper for a device that is checked out (so the
// listener recognises the one it holds) and the wrapped device otherwise.

#include <atomic>
#include <memory>
#include <vector>

#include "link/hid_device.h"

namespace ps::app {

class StoppableController final : public link::HidController, private link::HidControllerListener {
public:
    // `inner` and `stopped` must outlive this object; `stopped` may be set
    // from any thread (it is never cleared). Takes over inner's listener slot.
    StoppableController(link::HidController& inner, const std::atomic<bool>& stopped);
    // Gives inner's listener slot back (empty). Check every device in before.
    ~StoppableController() override;
    StoppableController(const StoppableController&) = delete;
    StoppableController& operator=(const StoppableController&) = delete;

    void setListener(link::HidControllerListener* listener) override { listener_ = listener; }
    link::HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    void checkIn(link::HidDevice* device) override;
    void refresh() override { inner_.refresh(); }

private:
    class Device;

    void onArrival(link::HidDevice& device) override;
    void onDeviceUnplug(link::HidDevice& device) override;
    Device* wrapperOf(const link::HidDevice& inner) const;

    link::HidController& inner_;
    link::HidControllerListener* listener_ = nullptr;
    const std::atomic<bool>& stopped_;
    std::vector<std::unique_ptr<Device>> checkedOut_;
    // Checked in during their own unplug notification: kept until it returns.
    std::vector<std::unique_ptr<Device>> retired_;
    int notifying_ = 0;
};

}  // namespace ps::app
