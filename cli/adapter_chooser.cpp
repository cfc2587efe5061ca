/*
 * Keeps the command line to one programming adapter across repeated enumerations. Each select call
 * filters the enumerated devices down to adapters, fixes the chosen path on the first call that
 * can pick one, and then returns only the entry with that path.
 */
#include "cli/adapter_chooser.h"

#include <algorithm>

#include "common/open_values.h"

namespace ps::cli {

AdapterChooser::AdapterChooser(std::optional<std::string> wantedPath) : wanted_(std::move(wantedPath)) {}

std::vector<link::DeviceInfo> AdapterChooser::select(const std::vector<link::DeviceInfo>& devices) {
    // The list is rebuilt on every call, so adaptersFound reflects only the latest enumeration.
    adapters_.clear();
    for (const link::DeviceInfo& device : link::uniqueByPath(devices)) {
        if (device.vendorId == open_values::kAdapterVendorId && device.productId == open_values::kAdapterProductId) {
            adapters_.push_back(device);
        }
    }
    // A wanted path that is absent leaves nothing chosen, so a later enumeration can still pick
    // it. Once a path is chosen it is never replaced.
    if (!chosen_) {
        if (wanted_) {
            const bool present = std::any_of(adapters_.begin(), adapters_.end(),
                                             [&](const link::DeviceInfo& adapter) { return adapter.path == *wanted_; });
            if (present) chosen_ = wanted_;
        } else if (!adapters_.empty()) {
            chosen_ = adapters_.front().path;
        }
    }
    std::vector<link::DeviceInfo> selected;
    // The list has one entry per path, so this returns at most one adapter.
    for (const link::DeviceInfo& adapter : adapters_) {
        if (chosen_ && adapter.path == *chosen_) selected.push_back(adapter);
    }
    return selected;
}

}  // namespace ps::cli
