/*
 * These tests check diffEnumerations, which compares an earlier device list with the current one.
 * A change of path or of product id counts as one removal plus one arrival, while a different
 * product name or a different order counts as no change. A path repeated within a list is reported
 * once. Removals come out in the earlier list's order and arrivals in the current list's order,
 * since ElementsAreArray compares in order.
 */
#include "link/device_enumeration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ps::link {
namespace {

using ::testing::ElementsAreArray;

const DeviceInfo kAdapter{"/dev/hidraw0", 0x0471, 0x13AA, "USB Servo Adapter V1.3"};
const DeviceInfo kKeyboard{"/dev/hidraw1", 0x1234, 0x0001, "Keyboard"};
const DeviceInfo kMouse{"/dev/hidraw2", 0x1234, 0x0002, "Mouse"};

struct DiffCase {
    const char* name;
    std::vector<DeviceInfo> before;
    std::vector<DeviceInfo> now;
    std::vector<DeviceInfo> removals;
    std::vector<DeviceInfo> arrivals;
};

// Each helper returns a copy of a device with one field changed.
DeviceInfo withPath(DeviceInfo device, std::string path) {
    device.path = std::move(path);
    return device;
}
DeviceInfo withProduct(DeviceInfo device, std::uint16_t productId) {
    device.productId = productId;
    return device;
}
DeviceInfo withName(DeviceInfo device, std::string name) {
    device.productName = std::move(name);
    return device;
}

// In ProductNameReadDifferentlyIsNoChange, an emptied name with the same path and ids still
// matches, so nothing is reported.
const DiffCase kDiffCases[] = {
    {"FirstLookReportsEverything", {}, {kAdapter, kKeyboard}, {}, {kAdapter, kKeyboard}},
    {"NothingChanged", {kAdapter, kKeyboard}, {kKeyboard, kAdapter}, {}, {}},
    {"OneLeavesOneArrives", {kAdapter, kKeyboard}, {kKeyboard, kMouse}, {kAdapter}, {kMouse}},
    {"EverythingLeaves", {kAdapter, kKeyboard}, {}, {kAdapter, kKeyboard}, {}},
    {"PathTakenOverByAnotherDevice",
     {kAdapter},
     {withProduct(kAdapter, 0x0001)},
     {kAdapter},
     {withProduct(kAdapter, 0x0001)}},
    {"SameDeviceOnANewPathIsANewDevice", {kAdapter}, {withPath(kAdapter, "/dev/hidraw5")}, {kAdapter},
     {withPath(kAdapter, "/dev/hidraw5")}},
    {"ProductNameReadDifferentlyIsNoChange", {kAdapter}, {withName(kAdapter, "")}, {}, {}},
    {"RepeatedPathCountsOnce", {}, {kAdapter, kAdapter, kKeyboard}, {}, {kAdapter, kKeyboard}},
    {"RepeatedPathBeforeLeavesOnce", {kAdapter, kAdapter}, {}, {kAdapter}, {}},
};

class Diff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(Diff, ReportsRemovalsAndArrivals) {
    const DiffCase& param = GetParam();
    const EnumerationChange change = diffEnumerations(param.before, param.now);
    EXPECT_THAT(change.removals, ElementsAreArray(param.removals));
    EXPECT_THAT(change.arrivals, ElementsAreArray(param.arrivals));
}

INSTANTIATE_TEST_SUITE_P(Cases, Diff, ::testing::ValuesIn(kDiffCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ps::link
