/*
 * Wraps each device the inner controller checks out in a Device that consults the shared stop flag
 * before every write and read. It also passes the inner controller's arrival and unplug
 * notifications on to this object's own listener, substituting the wrapper when the device is
 * currently checked out. Wrappers live in checkedOut_ from check-out to check-in. One checked in
 * while an unplug notification is being delivered moves to retired_ and is freed only when the
 * outermost notification returns, so the reference the listener was given stays valid.
 */
#include "app/stoppable_controller.h"

#include <algorithm>

namespace ps::app {

class StoppableController::Device final : public link::HidDevice {
public:
    Device(link::HidDevice& inner, const std::atomic<bool>& stopped) : inner_(inner), stopped_(stopped) {}

    link::HidDevice& inner() const { return inner_; }

    std::uint16_t vendorId() const override { return inner_.vendorId(); }
    std::uint16_t productId() const override { return inner_.productId(); }
    std::string productName() const override { return inner_.productName(); }
    std::string path() const override { return inner_.path(); }

    bool writeReport(const link::Report& report) override {
        // Remembered per wrapper so the following read can tell a refused write from one that went
        // out before the stop.
        writeRefused_ = stopped_.load();
        if (writeRefused_) return false;
        return inner_.writeReport(report);
    }

    // The reply to a write that was let through is still read: that is the
    // end of the exchange under way when the stop came.
    bool readReport(link::Report& report) override {
        if (stopped_.load() && writeRefused_) return false;
        return inner_.readReport(report);
    }

private:
    link::HidDevice& inner_;
    const std::atomic<bool>& stopped_;
    bool writeRefused_ = false;
};

StoppableController::StoppableController(link::HidController& inner, const std::atomic<bool>& stopped)
    : inner_(inner), stopped_(stopped) {
    inner_.setListener(this);
}

StoppableController::~StoppableController() { inner_.setListener(nullptr); }

link::HidDevice* StoppableController::checkOutById(std::uint16_t vendorId, std::uint16_t productId) {
    link::HidDevice* const device = inner_.checkOutById(vendorId, productId);
    if (device == nullptr) return nullptr;
    // The caller gets the wrapper and must hand that same pointer back to checkIn; the inner
    // device is never exposed.
    checkedOut_.push_back(std::make_unique<Device>(*device, stopped_));
    return checkedOut_.back().get();
}

void StoppableController::checkIn(link::HidDevice* device) {
    const auto found = std::find_if(checkedOut_.begin(), checkedOut_.end(),
                                    [device](const std::unique_ptr<Device>& wrapper) { return wrapper.get() == device; });
    // A pointer that is not one of this object's wrappers is ignored and is not checked in to the
    // inner controller.
    if (found == checkedOut_.end()) return;
    std::unique_ptr<Device> wrapper = std::move(*found);
    checkedOut_.erase(found);
    inner_.checkIn(&wrapper->inner());
    // Outside a notification the wrapper is destroyed when this scope ends. During one it is kept,
    // because the listener may still be using the reference it received.
    if (notifying_ > 0) retired_.push_back(std::move(wrapper));
}

StoppableController::Device* StoppableController::wrapperOf(const link::HidDevice& inner) const {
    for (const std::unique_ptr<Device>& wrapper : checkedOut_) {
        if (&wrapper->inner() == &inner) return wrapper.get();
    }
    return nullptr;
}

void StoppableController::onArrival(link::HidDevice& device) {
    if (listener_ == nullptr) return;
    Device* const wrapper = wrapperOf(device);
    listener_->onArrival(wrapper != nullptr ? static_cast<link::HidDevice&>(*wrapper) : device);
}

void StoppableController::onDeviceUnplug(link::HidDevice& device) {
    if (listener_ == nullptr) return;
    Device* const wrapper = wrapperOf(device);
    struct Notification {
        StoppableController& controller;
        explicit Notification(StoppableController& owner) : controller(owner) { ++controller.notifying_; }
        ~Notification() {
            // Only the outermost notification clears retired_, so nested unplug notifications keep
            // every retired wrapper alive until all of them have returned.
            if (--controller.notifying_ == 0) controller.retired_.clear();
        }
    } notification{*this};
    listener_->onDeviceUnplug(wrapper != nullptr ? static_cast<link::HidDevice&>(*wrapper) : device);
}

}  // namespace ps::app
