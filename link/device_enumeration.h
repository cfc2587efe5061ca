#pragma once
// One look at the HID devices attached now, and what changed between two such
// looks. The hotplug code re-enumerates whenever the system signals a change
// (or on a timer) and reports the difference as arrivals and removals.

#include <cstdint>
#include <string>
#include <vector>

namespace ps::link {

struct DeviceInfo {
    std::string path;         // identifies the device while it stays attached
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string productName;  // UTF-8, empty when the device has none

    bool operator==(const DeviceInfo&) const = default;
};

struct EnumerationChange {
    std::vector<DeviceInfo> removals;  // in the order of `before`
    std::vector<DeviceInfo> arrivals;  // in the order of `now`
};

// Devices are matched by path. A path whose ids differ between the two looks
// is a different device: it is both removed and arrived. (The product name is
// not compared: a string that could not be read once must not look like an
// unplug of the adapter in use.) Where a
// path occurs more than once in one look (one entry per HID usage), the first
// entry counts.
EnumerationChange diffEnumerations(const std::vector<DeviceInfo>& before, const std::vector<DeviceInfo>& now);

// The entries of `devices` with the repeated paths left out, first entry kept.
std::vector<DeviceInfo> uniqueByPath(const std::vector<DeviceInfo>& devices);

}  // namespace ps::link
