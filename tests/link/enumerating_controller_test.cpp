// The controller bookkeeping shared by the hidapi and simulated backends,
// driven by a fake enumeration.

#include "link/enumerating_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ps::link {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two devices with the same ids on different paths, plus a keyboard with other ids.
const DeviceInfo kAdapterA{"hid:a", 0x0471, 0x13AA, "Adapter A"};
const DeviceInfo kAdapterB{"hid:b", 0x0471, 0x13AA, "Adapter B"};
const DeviceInfo kKeyboard{"hid:k", 0x1234, 0x0001, "Keyboard"};

class FakeDevice : public EnumeratedDevice {
public:
    // The object records its path in the controller's alive set for exactly its lifetime, so tests
    // can see when the controller destroys it; transfers succeed until gone() returns true.
    FakeDevice(DeviceInfo info, std::set<std::string>& alive) : EnumeratedDevice(std::move(info)), alive_(alive) {
        alive_.insert(path());
    }
    ~FakeDevice() override { alive_.erase(path()); }
    bool writeReport(const Report&) override { return !gone(); }
    bool readReport(Report&) override { return !gone(); }

private:
    std::set<std::string>& alive_;
};

class FakeController : public EnumeratingController {
public:
    // The device objects refer to aliveObjects: they go first.
    ~FakeController() override { releaseAllDevices(); }

    std::vector<DeviceInfo> attachedNow;
    // Derived members are destroyed only after the destructor body, so releaseAllDevices destroys
    // the devices while this set still exists.
    std::set<std::string> aliveObjects;  // paths of the device objects that exist

protected:
    // Whatever the test put in attachedNow is the current enumeration.
    std::vector<DeviceInfo> enumerate() override { return attachedNow; }
    std::unique_ptr<EnumeratedDevice> createDevice(const DeviceInfo& info) override {
        return std::make_unique<FakeDevice>(info, aliveObjects);
    }
};

class Listener : public HidControllerListener {
public:
    void onArrival(HidDevice& device) override {
        // The event is recorded before the action runs, so it is in the list even when the action
        // throws.
        events.push_back("arrival " + device.path());
        if (arrivalAction) {
            arrivalAction(device);
        }
    }
    void onDeviceUnplug(HidDevice& device) override {
        events.push_back("unplug " + device.path());
        if (unplugAction) {
            unplugAction(device);
        }
    }
    std::vector<std::string> events;
    std::function<void(HidDevice&)> arrivalAction;
    std::function<void(HidDevice&)> unplugAction;
};

class EnumeratingControllerTest : public ::testing::Test {
protected:
    EnumeratingControllerTest() { controller.setListener(&listener); }
    FakeController controller;
    Listener listener;
};

TEST_F(EnumeratingControllerTest, ReportsPresentDevicesOnFirstRefreshAndChangesAfterwards) {
    controller.attachedNow = {kAdapterA, kKeyboard};
    controller.refresh();
    // The second refresh with no change reports nothing; on the third, removals come before
    // arrivals.
    controller.refresh();
    controller.attachedNow = {kKeyboard, kAdapterB};
    controller.refresh();

    EXPECT_THAT(listener.events, ElementsAre("arrival hid:a", "arrival hid:k", "unplug hid:a", "arrival hid:b"));
    // A left and was not checked out, so its object is destroyed; only current devices keep
    // objects.
    EXPECT_THAT(controller.aliveObjects, ElementsAre("hid:b", "hid:k"));
}

TEST_F(EnumeratingControllerTest, CheckOutHandsOutEachMatchingDeviceOnce) {
    controller.attachedNow = {kKeyboard, kAdapterA, kAdapterB};
    controller.refresh();

    // Matching devices are handed out in enumeration order, each one only once, so the third call
    // gets null.
    HidDevice* const first = controller.checkOutById(0x0471, 0x13AA);
    HidDevice* const second = controller.checkOutById(0x0471, 0x13AA);
    HidDevice* const third = controller.checkOutById(0x0471, 0x13AA);

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->path(), "hid:a");
    EXPECT_EQ(second->path(), "hid:b");
    EXPECT_EQ(third, nullptr);
    // A matching vendor id alone is not enough.
    EXPECT_EQ(controller.checkOutById(0x0471, 0x0001), nullptr);

    controller.checkIn(first);
    // A check-in makes the same object available again.
    EXPECT_EQ(controller.checkOutById(0x0471, 0x13AA), first);
}

TEST_F(EnumeratingControllerTest, CheckInDuringItsOwnUnplugKeepsTheObjectUntilTheNotificationReturns) {
    controller.attachedNow = {kAdapterA};
    controller.refresh();
    HidDevice* const held = controller.checkOutById(0x0471, 0x13AA);
    ASSERT_NE(held, nullptr);
    std::string pathAfterCheckIn;
    bool aliveAfterCheckIn = false;
    listener.unplugAction = [&](HidDevice& device) {
        controller.checkIn(&device);
        // Still usable here: the destruction waits for the return.
        pathAfterCheckIn = device.path();
        aliveAfterCheckIn = controller.aliveObjects.count("hid:a") == 1;
    };

    controller.attachedNow = {};
    controller.refresh();

    EXPECT_EQ(pathAfterCheckIn, "hid:a");
    EXPECT_TRUE(aliveAfterCheckIn);
    // Once the notification returns, the checked-in object is destroyed.
    EXPECT_THAT(controller.aliveObjects, IsEmpty());
}

TEST_F(EnumeratingControllerTest, UnpluggedDeviceStillCheckedOutLivesOnButFailsUntilCheckedIn) {
    controller.attachedNow = {kAdapterA};
    controller.refresh();
    HidDevice* const held = controller.checkOutById(0x0471, 0x13AA);
    ASSERT_NE(held, nullptr);
    Report report{};
    EXPECT_TRUE(held->writeReport(report));

    controller.attachedNow = {};
    controller.refresh();

    // The object survives the unplug because it is checked out, but its transfers now fail.
    EXPECT_THAT(controller.aliveObjects, ElementsAre("hid:a"));
    EXPECT_FALSE(held->writeReport(report));
    EXPECT_FALSE(held->readReport(report));
    EXPECT_EQ(controller.checkOutById(0x0471, 0x13AA), nullptr) << "a departed device is not handed out";

    controller.checkIn(held);
    // Checking in a departed device destroys it at once.
    EXPECT_THAT(controller.aliveObjects, IsEmpty());
}

TEST_F(EnumeratingControllerTest, ReplugOnTheSamePathIsUnplugThenArrivalOfANewObject) {
    controller.attachedNow = {kAdapterA};
    controller.refresh();
    HidDevice* const old = controller.checkOutById(0x0471, 0x13AA);
    HidDevice* arrived = nullptr;
    listener.unplugAction = [&](HidDevice& device) { controller.checkIn(&device); };
    listener.arrivalAction = [&](HidDevice&) { arrived = controller.checkOutById(0x0471, 0x13AA); };

    DeviceInfo replugged = kAdapterA;
    replugged.productId = 0x13AB;  // another device took the path
    controller.attachedNow = {replugged, kAdapterB};
    controller.refresh();

    // arrived holds the check-out made at the last arrival; the new object on hid:a has another
    // product id, so only B can match.
    EXPECT_THAT(listener.events, ElementsAre("arrival hid:a", "unplug hid:a", "arrival hid:a", "arrival hid:b"));
    ASSERT_NE(arrived, nullptr);
    EXPECT_NE(arrived, old);
    EXPECT_EQ(arrived->path(), "hid:b") << "only the device with the adapter's ids matches";
}

TEST_F(EnumeratingControllerTest, RefreshFromInsideANotificationIsIgnored) {
    controller.attachedNow = {kAdapterA};
    listener.arrivalAction = [&](HidDevice&) {
        controller.attachedNow = {kAdapterA, kKeyboard};
        // This nested refresh is ignored; the keyboard is reported by the next refresh from
        // outside.
        controller.refresh();
    };
    controller.refresh();
    listener.arrivalAction = nullptr;
    EXPECT_THAT(listener.events, ElementsAre("arrival hid:a"));

    controller.refresh();
    EXPECT_THAT(listener.events, ElementsAre("arrival hid:a", "arrival hid:k"));
}

TEST_F(EnumeratingControllerTest, ListenerThatThrowsLeavesTheRestForTheNextRefresh) {
    controller.attachedNow = {kAdapterA, kKeyboard};
    listener.arrivalAction = [](HidDevice& device) {
        if (device.path() == "hid:a") {
            throw std::runtime_error("handler failed");
        }
    };
    EXPECT_THROW(controller.refresh(), std::runtime_error);
    listener.arrivalAction = nullptr;

    controller.refresh();

    // The throw ends the first refresh after A's event; the next refresh reports only the
    // keyboard, so A already counted as known before its handler threw.
    EXPECT_THAT(listener.events, ElementsAre("arrival hid:a", "arrival hid:k"));
}

}  // namespace
}  // namespace ps::link
