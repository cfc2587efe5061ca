/*
 * Keeps owned device objects in two lists. Attached devices can be checked out by ids; departed
 * devices stay alive while checked out or while their unplug notification runs. refresh() diffs
 * the devices it last reported against a new enumeration, moves each removed device to the
 * departed list before notifying, then appends and announces arrivals. checkIn clears the flag
 * and, outside a refresh, destroys released departures.
 */
#include "link/enumerating_controller.h"

#include <algorithm>

namespace ps::link {

EnumeratingController::~EnumeratingController() = default;

void EnumeratingController::releaseAllDevices() {
    departed_.clear();
    attached_.clear();
}

void EnumeratingController::setListener(HidControllerListener* listener) { listener_ = listener; }

HidDevice* EnumeratingController::checkOutById(std::uint16_t vendorId, std::uint16_t productId) {
    for (Entry& entry : attached_) {
        // Only a device not already handed out matches, so two devices with the same ids can be
        // held at once, one by each caller.
        if (!entry.checkedOut && entry.device->vendorId() == vendorId && entry.device->productId() == productId) {
            entry.checkedOut = true;
            return entry.device.get();
        }
    }
    return nullptr;
}

EnumeratingController::Entry* EnumeratingController::find(const HidDevice* device) {
    // Departed entries are searched too, so a device checked in during or after its unplug
    // notification is still found.
    for (std::vector<Entry>* list : {&attached_, &departed_}) {
        for (Entry& entry : *list) {
            if (entry.device.get() == device) {
                return &entry;
            }
        }
    }
    return nullptr;
}

void EnumeratingController::checkIn(HidDevice* device) {
    Entry* const entry = find(device);
    // A pointer this controller does not own is ignored.
    if (entry == nullptr) {
        return;
    }
    entry->checkedOut = false;
    // Inside refresh the RefreshEnd guard destroys released departures after all notifications, so
    // the device outlives the listener call that checked it in.
    if (!refreshing_) {
        destroyReleasedDepartures();
    }
}

void EnumeratingController::destroyReleasedDepartures() {
    std::erase_if(departed_, [](const Entry& entry) { return !entry.checkedOut; });
}

std::vector<DeviceInfo> EnumeratingController::attachedDevices() const {
    std::vector<DeviceInfo> devices;
    devices.reserve(attached_.size());
    for (const Entry& entry : attached_) {
        devices.push_back(entry.device->info());
    }
    return devices;
}

void EnumeratingController::refresh() {
    if (refreshing_) {
        return;
    }
    refreshing_ = true;
    // A listener that throws ends this refresh; what was not reported yet is
    // found again by the next one, which compares with the devices reported.
    struct RefreshEnd {
        EnumeratingController& controller;
        ~RefreshEnd() {
            controller.refreshing_ = false;
            controller.destroyReleasedDepartures();
        }
    } refreshEnd{*this};
    const EnumerationChange change = diffEnumerations(attachedDevices(), enumerate());

    for (const DeviceInfo& removed : change.removals) {
        const auto found = std::find_if(attached_.begin(), attached_.end(),
                                        [&](const Entry& entry) { return entry.device->info() == removed; });
        if (found == attached_.end()) {
            continue;
        }
        // Moved out first, so that a check-out during the notification cannot
        // hand out the leaving device; kept alive until the notification returned.
        departed_.push_back(std::move(*found));
        attached_.erase(found);
        EnumeratedDevice& device = *departed_.back().device;
        device.markGone();
        if (listener_ != nullptr) {
            listener_->onDeviceUnplug(device);
        }
    }
    for (const DeviceInfo& arrived : change.arrivals) {
        // The arrival is stored before the listener runs, so a checkOutById inside onArrival can
        // hand it out.
        attached_.push_back(Entry{createDevice(arrived), false});
        if (listener_ != nullptr) {
            listener_->onArrival(*attached_.back().device);
        }
    }
}

}  // namespace ps::link
