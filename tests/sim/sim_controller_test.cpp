/*
 * SimController turns plug and unplug calls into listener events only when refresh() runs, and
 * hands out device objects by vendor and product id. It cuts off an object once its device is
 * unplugged, even if the device is plugged in again before the next refresh. It also drops a reply
 * that was never read when the next request goes out. Listener records each event as text so the
 * whole sequence can be compared at once.
 */
#include "sim/sim_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/open_values.h"
#include "exchange_helpers.h"

namespace ps::sim {
namespace {

using ::testing::ElementsAre;

class Listener : public link::HidControllerListener {
public:
    void onArrival(link::HidDevice& device) override { events.push_back("arrival " + describe(device)); }
    void onDeviceUnplug(link::HidDevice& device) override { events.push_back("unplug " + describe(device)); }
    static std::string describe(const link::HidDevice& device) {
        char ids[16];
        // Formats the ids as four lowercase hex digits each joined by a colon, then the product
        // name, e.g. "0471:13aa USB Servo Adapter V1.2".
        std::snprintf(ids, sizeof ids, "%04x:%04x", device.vendorId(), device.productId());
        return std::string(ids) + " " + device.productName();
    }
    std::vector<std::string> events;
};

TEST(SimController, PlugAndUnplugAreReportedByTheNextRefresh) {
    SimState state;
    state.adapter.productName = "USB Servo Adapter V1.2";
    SimulatedAdapter adapter(state);
    SimController controller(adapter);
    Listener listener;
    controller.setListener(&listener);

    // The first refresh reports the adapter already plugged in, the one event counted below.
    controller.refresh();
    controller.plugKeyboard();
    controller.plugVendorOnlyDevice();
    EXPECT_EQ(listener.events.size(), 1u) << "nothing is reported before refresh()";
    controller.refresh();
    controller.unplugAdapter();
    controller.unplugKeyboard();
    controller.refresh();

    // Arrivals come in plug order and unplugs in the order given. The vendor-only device shares
    // the adapter's vendor id but has its own product id and name.
    EXPECT_THAT(listener.events, ElementsAre("arrival 0471:13aa USB Servo Adapter V1.2",
                                             "arrival feed:0001 Simulated Keyboard",
                                             "arrival 0471:0001 Simulated Other Device",
                                             "unplug 0471:13aa USB Servo Adapter V1.2",
                                             "unplug feed:0001 Simulated Keyboard"));
}

TEST(SimController, OnlyTheAdapterAnswersAndAnOldPlugInStaysDead) {
    SimulatedAdapter adapter;
    SimController controller(adapter);
    controller.plugKeyboard();
    controller.refresh();
    link::HidDevice* const keyboard = controller.checkOutById(kKeyboardVendorId, kKeyboardProductId);
    link::HidDevice* const first =
        controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(first, nullptr);
    const link::Report identify = test::blockRequest(138, 0, 4);
    link::Report reply{};

    // The keyboard is listed and checked out but refuses writes; only the adapter object takes
    // requests.
    EXPECT_FALSE(keyboard->writeReport(identify));
    EXPECT_TRUE(first->writeReport(identify));
    EXPECT_TRUE(first->readReport(reply));

    // Out and in again before the next refresh: the old object must not
    // reach the new plug-in.
    controller.unplugAdapter();
    controller.plugAdapter();
    // The old object fails at once, before any refresh, although an adapter is plugged in again.
    EXPECT_FALSE(first->writeReport(identify));
    controller.refresh();
    // After the refresh the new plug-in gets its own object, which works.
    link::HidDevice* const second =
        controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->writeReport(identify));
    EXPECT_TRUE(second->readReport(reply));

    // Every checked-out object is returned, including the stale one.
    controller.checkIn(first);
    controller.checkIn(second);
    controller.checkIn(keyboard);
}

TEST(SimController, AReplyNobodyReadIsNotTakenForTheNextOne) {
    SimulatedAdapter adapter;
    SimController controller(adapter);
    controller.refresh();
    link::HidDevice* const device =
        controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    ASSERT_NE(device, nullptr);
    link::Report reply{};

    ASSERT_TRUE(device->writeReport(test::blockRequest(138, 0, 4)));  // its reply is never read
    // Reads two bytes of the servo block from address 64.
    ASSERT_TRUE(device->writeReport(test::blockRequest(205, 64, 2)));
    // The read returns the second request's reply. The identify reply was dropped, and a further
    // read finds nothing.
    ASSERT_TRUE(device->readReport(reply));
    EXPECT_EQ(reply[5], 'S');
    EXPECT_EQ(reply[6], 'V');
    EXPECT_FALSE(device->readReport(reply));
    controller.checkIn(device);
}

}  // namespace
}  // namespace ps::sim
