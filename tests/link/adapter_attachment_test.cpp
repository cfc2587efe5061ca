// Attachment and detachment of the adapter, run on the simulated adapter and
// its controller, with the front end recorded.

#include "link/adapter_attachment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/open_values.h"
#include "link/report_transport.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"
#include "tests/support/recorders.h"

namespace ps::link {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each label holding only its caption, with no value: this is what the display holds after a
// detach resets it. The A and B groups share the same three captions.
const std::map<InfoLabel, std::string> kCaptions = {
    {InfoLabel::ServoNameA, "Servo: "},  {InfoLabel::ProductionA, "Production: "},
    {InfoLabel::VersionA, "Version: "},  {InfoLabel::ServoNameB, "Servo: "},
    {InfoLabel::ProductionB, "Production: "}, {InfoLabel::VersionB, "Version: "},
};

// A device with the adapter's ids that the controller does not know.
class ForeignAdapter : public HidDevice {
public:
    std::uint16_t vendorId() const override { return open_values::kAdapterVendorId; }
    std::uint16_t productId() const override { return open_values::kAdapterProductId; }
    std::string productName() const override { return "Other Adapter"; }
    std::string path() const override { return "elsewhere"; }
    // Every transfer fails, and none of them reaches the simulated adapter's request log.
    bool writeReport(const Report&) override { return false; }
    bool readReport(Report&) override { return false; }
};

// What the window does: forwards the controller's notifications to the handlers.
class Window : public HidControllerListener {
public:
    // The version line lets tests see what happens to the log: a successful announcement replaces
    // it, while a failed attachment leaves it as it is.
    explicit Window(sim::SimState simState = {}) : adapter(std::move(simState)) {
        controller.setListener(this);
        log.appendLine("V0.147");
    }
    ~Window() override {
        // The device goes back to the controller before unregistering, while every member still
        // exists.
        attachment.releaseDevice();
        controller.setListener(nullptr);
    }
    void onArrival(HidDevice& device) override { attachment.jv1Arrival(device); }
    void onDeviceUnplug(HidDevice& device) override { attachment.jv1DeviceUnplug(device); }

    // Request bytes 0..4 of every request the adapter received.
    std::vector<std::vector<std::uint8_t>> requestHeads() const {
        std::vector<std::vector<std::uint8_t>> heads;
        for (const Report& request : adapter.requests()) {
            // The first five bytes are enough to tell the exchanges apart: in the cases below, the
            // one with 144 carries 0x0E (14), and the 145 read around it.
            heads.emplace_back(request.begin(), request.begin() + 5);
        }
        return heads;
    }

    // Declaration order is construction order; each member is built before the members that take
    // it.
    sim::SimulatedAdapter adapter;
    sim::SimController controller{adapter};
    LinkState state;
    ReportTransport transport{state, sim::recordingPause(adapter)};
    test::RecordingLog log;
    test::RecordingDisplay display;
    test::FakePollTimer pollTimer;
    AdapterAttachment attachment{state, transport, controller, log, display, pollTimer};
};

TEST(AdapterAttachment, AdapterPresentAtStartIsAnnouncedOnceTheLoopRuns) {
    Window window;
    // Construction alone announces nothing; arrivals come only from refresh.
    EXPECT_THAT(window.log.lines, ElementsAre("V0.147"));

    window.controller.refresh();

    // The version line is gone: the announcement replaced the whole log.
    EXPECT_THAT(window.log.lines, ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!"));
    EXPECT_TRUE(window.display.connected);
    EXPECT_TRUE(window.pollTimer.active);
    EXPECT_NE(window.state.hidDevice, nullptr);
    EXPECT_TRUE(window.state.adapterCheckedOut);
    EXPECT_TRUE(window.state.adapterReady);
    EXPECT_TRUE(window.state.adapterAnnounced);
    // A single exchange was made: the 145 read, with no 144 write, because the byte already was
    // 14.
    EXPECT_THAT(window.requestHeads(), ElementsAre(ElementsAre(4, 145, 0, 0, 32)));
    // adapterConfig holds what the read returned; 14 is the value that leads straight to ready.
    EXPECT_EQ(window.attachment.adapterConfig()[0], 14);
}

TEST(AdapterAttachment, ProductNameIsLoggedAsTheAdapterReportsIt) {
    sim::SimState state;
    state.adapter.productName = "USB Servo Adapter V1.2 \xC2\xB5";  // UTF-8 passes through
    Window window(state);
    window.controller.refresh();
    EXPECT_THAT(window.log.lines, ElementsAre("Info:USB Servo Adapter V1.2 \xC2\xB5", "Adapter plug-in!"));
}

// One row per starting configuration byte and injected fault, giving the exchanges expected,
// whether the adapter becomes ready, and the adapter's byte afterwards.
struct ConfigCase {
    const char* name;
    std::uint8_t configByte;
    std::vector<sim::Fault> faults;
    bool ready;
    std::vector<std::vector<std::uint8_t>> requestHeads;
    std::uint8_t configByteAfter;
};

// Worked trace for NeverSetIsSetUp: the read returns 0, so 0x0E is written with 144 and read back,
// giving 14, and the adapter becomes ready. Any other value, as 7 in OtherSettingIsNotTouched,
// gets no write. In NeverSetAndSecondReadLost the write lands (the byte ends at 14) but the second
// 145 gets no reply, so the adapter is not ready. A refused or lost first read stops before any
// write.
const ConfigCase kConfigCases[] = {
    {"Working", 14, {}, true, {{4, 145, 0, 0, 32}}, 14},
    {"NeverSetIsSetUp", 0, {}, true, {{4, 145, 0, 0, 32}, {4, 144, 0x0E, 0x00, 32}, {4, 145, 0, 0, 32}}, 14},
    {"NeverSetAndSetUpRefused",
     0,
     {{144, 1, sim::FaultKind::Ack0}},
     false,
     {{4, 145, 0, 0, 32}, {4, 144, 0x0E, 0x00, 32}, {4, 145, 0, 0, 32}},
     0},
    {"NeverSetAndSecondReadLost",
     0,
     {{145, 2, sim::FaultKind::NoReply}},
     false,
     {{4, 145, 0, 0, 32}, {4, 144, 0x0E, 0x00, 32}, {4, 145, 0, 0, 32}},
     14},
    {"OtherSettingIsNotTouched", 7, {}, false, {{4, 145, 0, 0, 32}}, 7},
    {"FirstReadLost", 14, {{145, 1, sim::FaultKind::NoReply}}, false, {{4, 145, 0, 0, 32}}, 14},
    {"FirstReadRefused", 0, {{145, 1, sim::FaultKind::Error}}, false, {{4, 145, 0, 0, 32}}, 0},
};

class ConfigurationByte : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigurationByte, DecidesTheAttachment) {
    const ConfigCase& param = GetParam();
    sim::SimState state;
    state.adapter.configByte = param.configByte;
    state.faults = param.faults;
    Window window(state);

    window.controller.refresh();

    EXPECT_THAT(window.requestHeads(), ::testing::ElementsAreArray(param.requestHeads));
    EXPECT_EQ(window.adapter.state().adapter.configByte, param.configByteAfter);
    EXPECT_EQ(window.state.adapterReady, param.ready);
    EXPECT_EQ(window.pollTimer.active, param.ready);
    // A failed set-up still keeps the device checked out.
    EXPECT_NE(window.state.hidDevice, nullptr) << "the device object stays held either way";
    EXPECT_TRUE(window.state.adapterCheckedOut);
    if (param.ready) {
        // "Initial read parameter!" is cleared right away by the announcement.
        EXPECT_THAT(window.log.lines, ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!"));
        EXPECT_TRUE(window.display.connected);
    } else {
        // A failed attachment leaves the version line and never shows a connection, not even a
        // disconnected one.
        EXPECT_THAT(window.log.lines, ElementsAre("V0.147"));
        EXPECT_FALSE(window.display.connectionShown);
        EXPECT_FALSE(window.state.adapterAnnounced);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationByte, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdapterAttachment, SetUpLogsInitialReadBeforeTheAnnouncementClearsIt) {
    sim::SimState state;
    state.adapter.configByte = 0;
    Window window(state);
    // Attaching first leaves the adapter's byte at 14 before InitAdapter is called directly.
    window.controller.refresh();
    window.log.lines = {"before"};

    // A second InitAdapter reads 14 again, so there is no write and no line.
    EXPECT_TRUE(window.attachment.InitAdapter());
    EXPECT_THAT(window.log.lines, ElementsAre("before"))
        << "configuration byte is 14 now: no set-up, no line";

    // Forcing the byte back to 0 makes the next InitAdapter set it up; called directly it
    // announces nothing afterwards, so the set-up line stays in the log.
    window.adapter.state().adapter.configByte = 0;
    EXPECT_TRUE(window.attachment.InitAdapter());
    EXPECT_THAT(window.log.lines, ElementsAre("before", "Initial read parameter!"));
}

TEST(AdapterAttachment, UnplugOfTheAdapterResetsTheDisplayAndStopsThePoll) {
    Window window;
    window.controller.refresh();
    // Values and servo state are filled in so that the unplug's resets can be seen.
    window.display.labels[InfoLabel::ServoNameA] = "Servo: SVA-1509";
    window.display.labels[InfoLabel::VersionB] = "Version: V010E05";
    window.state.servoFamily = ServoFamily::FamilyA;
    window.state.servoPresent = true;
    window.state.servoWasPresent = true;

    window.controller.unplugAdapter();
    window.controller.refresh();

    EXPECT_THAT(window.log.lines,
                ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!", "Adapter remove!"));
    EXPECT_FALSE(window.display.connected);
    // The labels are back to bare captions, which is different from the empty map of a display
    // that was never touched.
    EXPECT_EQ(window.display.labels, kCaptions);
    EXPECT_FALSE(window.pollTimer.active);
    EXPECT_EQ(window.state.hidDevice, nullptr);
    EXPECT_FALSE(window.state.adapterCheckedOut);
    EXPECT_FALSE(window.state.adapterReady);
    EXPECT_FALSE(window.state.servoPresent);
    EXPECT_FALSE(window.state.servoWasPresent);
    EXPECT_TRUE(window.state.adapterAnnounced) << "only a failed initialisation clears it";
    // The servo family is not reset by the unplug.
    EXPECT_EQ(window.state.servoFamily, ServoFamily::FamilyA);
}

TEST(AdapterAttachment, ReplugAfterUnplugAttachesTheNewDevice) {
    Window window;
    window.controller.refresh();
    window.controller.unplugAdapter();
    window.controller.refresh();

    window.controller.plugAdapter();
    window.controller.refresh();

    // Only the new announcement remains: it cleared the earlier plug-in and remove lines.
    EXPECT_THAT(window.log.lines, ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!"));
    ASSERT_NE(window.state.hidDevice, nullptr);
    EXPECT_TRUE(window.state.adapterReady);
    EXPECT_TRUE(window.pollTimer.active);
    std::array<std::uint8_t, 4> identify{};
    // A block read succeeding shows that the transport now talks to the new device object.
    EXPECT_TRUE(window.transport.ReadBlock(Command::Identify, 0, identify.data(), 4));
}

TEST(AdapterAttachment, UnplugOfAFailedAdapterLogsNoRemoval) {
    sim::SimState state;
    state.adapter.configByte = 7;
    Window window(state);
    window.controller.refresh();

    window.controller.unplugAdapter();
    window.controller.refresh();

    // An adapter that was never announced logs no removal, though the display is still reset to
    // captions.
    EXPECT_THAT(window.log.lines, ElementsAre("V0.147"));
    EXPECT_FALSE(window.display.connected);
    EXPECT_EQ(window.display.labels, kCaptions);
    EXPECT_EQ(window.state.hidDevice, nullptr);
}

TEST(AdapterAttachment, OtherDevicesComingAndGoingLeaveTheLinkAlone) {
    Window window;
    window.controller.refresh();
    HidDevice* const held = window.state.hidDevice;
    const std::vector<std::string> logBefore = window.log.lines;
    // Events are cleared so that anything reaching the adapter from here on would show.
    window.adapter.clearEvents();

    // The attachment's handlers receive these arrivals and removals too, and must leave the held
    // adapter, the poll and the display untouched.
    window.controller.plugKeyboard();
    window.controller.plugVendorOnlyDevice();
    window.controller.refresh();
    window.controller.unplugKeyboard();
    window.controller.unplugVendorOnlyDevice();
    window.controller.refresh();

    EXPECT_EQ(window.log.lines, logBefore);
    EXPECT_EQ(window.state.hidDevice, held);
    EXPECT_TRUE(window.state.adapterReady);
    EXPECT_TRUE(window.pollTimer.active);
    EXPECT_TRUE(window.display.connected);
    EXPECT_TRUE(window.adapter.events().empty());
}

TEST(AdapterAttachment, VendorOnlyMatchIsIgnoredOnArrival) {
    sim::SimState state;
    // No adapter is attached, so the only arrival is a device whose vendor id alone matches.
    state.adapter.present = false;
    Window window(state);

    window.controller.plugVendorOnlyDevice();
    window.controller.refresh();

    EXPECT_THAT(window.log.lines, ElementsAre("V0.147"));
    EXPECT_EQ(window.state.hidDevice, nullptr);
    EXPECT_FALSE(window.state.adapterCheckedOut);
    EXPECT_FALSE(window.display.connectionShown);
    // An empty label map shows the display was never touched, unlike a detach, which fills it with
    // captions.
    EXPECT_TRUE(window.display.labels.empty());
}

TEST(AdapterAttachment, ArrivalWithAHeldDeviceReinitialisesThatDevice) {
    Window window;
    window.controller.refresh();
    HidDevice* const held = window.state.hidDevice;
    window.log.appendLine("Servo plug-in!");
    window.state.servoPresent = true;
    window.state.servoWasPresent = true;
    ForeignAdapter second;

    // An arrival with matching ids while a device is held: the held device is kept and initialised
    // again, giving two exchanges in total, and the servo flags are cleared.
    window.attachment.jv1Arrival(second);

    EXPECT_EQ(window.state.hidDevice, held);
    // The log was replaced by a fresh announcement; the servo line is gone.
    EXPECT_THAT(window.log.lines, ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!"));
    EXPECT_EQ(window.adapter.requests().size(), 2u) << "the initialisation ran again on the held device";
    EXPECT_FALSE(window.state.servoPresent);
    EXPECT_FALSE(window.state.servoWasPresent);
}

struct CheckoutFailureCase {
    const char* name;
    bool announcedBefore;
    std::vector<std::string> log;
};

// Only an adapter that was announced earlier gets a removal line when a later check-out fails.
const CheckoutFailureCase kCheckoutFailureCases[] = {
    {"NeverAnnounced", false, {"V0.147"}},
    {"AnnouncedBefore", true, {"V0.147", "Adapter remove!"}},
};

class CheckoutFailure : public ::testing::TestWithParam<CheckoutFailureCase> {};

TEST_P(CheckoutFailure, DetachesTheDisplayAndStopsThePoll) {
    sim::SimState state;
    // With nothing attached, the controller has no device to hand out for the foreign arrival, so
    // the check-out fails.
    state.adapter.present = false;
    Window window(state);
    // A previous attachment is faked so that the resets done on failure can be seen.
    window.state.adapterAnnounced = GetParam().announcedBefore;
    window.state.adapterReady = true;
    window.state.servoPresent = true;
    window.pollTimer.active = true;
    ForeignAdapter unknown;

    window.attachment.jv1Arrival(unknown);

    EXPECT_EQ(window.state.hidDevice, nullptr);
    EXPECT_FALSE(window.state.adapterCheckedOut);
    EXPECT_FALSE(window.state.adapterReady);
    EXPECT_FALSE(window.state.servoPresent);
    EXPECT_FALSE(window.pollTimer.active);
    // A failed check-out shows the display as disconnected, whereas an ignored arrival leaves
    // connectionShown false.
    EXPECT_TRUE(window.display.connectionShown);
    EXPECT_FALSE(window.display.connected);
    EXPECT_EQ(window.display.labels, kCaptions);
    EXPECT_EQ(window.log.lines, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckoutFailure, ::testing::ValuesIn(kCheckoutFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdapterAttachment, UnplugOfAnotherAdapterThanTheHeldOneIsIgnored) {
    Window window;
    window.controller.refresh();
    HidDevice* const held = window.state.hidDevice;
    ForeignAdapter other;

    // The unplug names a device other than the held pointer, so nothing is detached.
    window.attachment.jv1DeviceUnplug(other);

    EXPECT_EQ(window.state.hidDevice, held);
    EXPECT_TRUE(window.state.adapterReady);
    EXPECT_TRUE(window.pollTimer.active);
    EXPECT_THAT(window.log.lines, ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!"));
}

TEST(AdapterAttachment, AdapterVanishingMidExchangeIsDetachedByTheNextRefresh) {
    sim::SimState state;
    // The adapter vanishes at the first 205 exchange.
    state.faults = {{205, 1, sim::FaultKind::Unplug}};
    Window window(state);
    window.controller.refresh();
    std::array<std::uint8_t, 95> block{};

    // Both reads fail once the adapter is gone, but nothing is detached until the next refresh
    // reports the unplug.
    EXPECT_FALSE(window.transport.ReadBlock(Command::ReadParameters, 0, block.data(), 95));
    EXPECT_FALSE(window.transport.ReadBlock(Command::Identify, 0, block.data(), 4));
    window.controller.refresh();

    EXPECT_THAT(window.log.lines,
                ElementsAre("Info:USB Servo Adapter V1.3", "Adapter plug-in!", "Adapter remove!"));
    EXPECT_EQ(window.state.hidDevice, nullptr);
    EXPECT_FALSE(window.pollTimer.active);
}

TEST(AdapterAttachment, ReleaseAtExitReturnsTheDeviceToTheController) {
    Window window;
    window.controller.refresh();
    const std::vector<std::string> logBefore = window.log.lines;

    // Release returns the device without logging and without resetting the display.
    window.attachment.releaseDevice();

    EXPECT_EQ(window.state.hidDevice, nullptr);
    EXPECT_FALSE(window.state.adapterCheckedOut);
    EXPECT_EQ(window.log.lines, logBefore);
    // The same ids can be checked out again; it is checked back in so the window's destructor
    // finds nothing to release.
    HidDevice* const again =
        window.controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    EXPECT_NE(again, nullptr) << "the released device can be checked out again";
    window.controller.checkIn(again);
}

}  // namespace
}  // namespace ps::link
