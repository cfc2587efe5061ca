/*
 * Compares two HID enumerations. Each look is first reduced to one entry per path, and each side
 * is then indexed by path. A path missing from the other look, or present there with other ids,
 * goes to removals or arrivals. Both passes keep the input order.
 */
#include "link/device_enumeration.h"

#include <map>
#include <set>

namespace ps::link {

namespace {

bool sameDevice(const DeviceInfo& first, const DeviceInfo& second) {
    return first.path == second.path && first.vendorId == second.vendorId && first.productId == second.productId;
}

}  // namespace

std::vector<DeviceInfo> uniqueByPath(const std::vector<DeviceInfo>& devices) {
    std::vector<DeviceInfo> unique;
    std::set<std::string> seen;
    for (const DeviceInfo& device : devices) {
        // insert reports false for a path already seen, so entries A (path p), B (path p), C (path
        // q) give A, C.
        if (seen.insert(device.path).second) {
            unique.push_back(device);
        }
    }
    return unique;
}

EnumerationChange diffEnumerations(const std::vector<DeviceInfo>& before, const std::vector<DeviceInfo>& now) {
    const std::vector<DeviceInfo> previous = uniqueByPath(before);
    const std::vector<DeviceInfo> current = uniqueByPath(now);
    // The maps point into previous and current, which are not changed afterwards, so the pointers
    // stay valid.
    std::map<std::string, const DeviceInfo*> previousByPath;
    for (const DeviceInfo& device : previous) {
        previousByPath.emplace(device.path, &device);
    }
    std::map<std::string, const DeviceInfo*> currentByPath;
    for (const DeviceInfo& device : current) {
        currentByPath.emplace(device.path, &device);
    }

    EnumerationChange change;
    for (const DeviceInfo& device : previous) {
        const auto found = currentByPath.find(device.path);
        // A path present in both looks but with another vendor or product id counts as removed
        // here and as arrived in the loop below.
        if (found == currentByPath.end() || !sameDevice(*found->second, device)) {
            change.removals.push_back(device);
        }
    }
    for (const DeviceInfo& device : current) {
        const auto found = previousByPath.find(device.path);
        if (found == previousByPath.end() || !sameDevice(*found->second, device)) {
            change.arrivals.push_back(device);
        }
    }
    return change;
}

}  // namespace ps::link
