// The 300 ms identify poll: classification of the identify reply, the
// plug-in and removal edges, and what they show.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "params/param_block.h"
#include "sim/demo_servo.h"
#include "tests/params/session_fixture.h"

namespace ps::test {
namespace {

using link::InfoLabel;
using link::ServoFamily;
using params::EditorPage;
using params::TrackBar;

// A device that answers identify with one fixed reply and block reads from a
// fixed block; enough to look at the classification alone.
class ScriptedDevice : public link::HidDevice {
public:
    std::uint16_t vendorId() const override { return 0x0471; }
    std::uint16_t productId() const override { return 0x13AA; }
    std::string productName() const override { return "scripted"; }
    std::string path() const override { return "scripted"; }
    // Keeps every request so readReport can answer the latest and the test can inspect the first.
    bool writeReport(const link::Report& report) override {
        requests.push_back(report);
        return true;
    }
    // Answers the last written request, so a write must come first. Command 138 gets identifyReply
    // whole; any other command is served as a block read: reply byte 1 is set to 1, bytes 2 and 3
    // give a big-endian address and byte 4 a length, copied from the block into the reply from
    // byte 5. For example bytes 0, 40, 20 copy block[40..59].
    bool readReport(link::Report& report) override {
        const link::Report& request = requests.back();
        report.fill(0);
        if (request[1] == 138) {
            report = identifyReply;
        } else {
            report[1] = 1;
            const int address = request[2] * 256 + request[3];
            std::memcpy(&report[5], &block[address], request[4]);
        }
        return true;
    }

    link::Report identifyReply{};
    params::ParamBlock block = sim::demoServoBlock();
    std::vector<link::Report> requests;
};

struct ClassificationCase {
    const char* name;
    std::uint8_t ack, error, family, version0, version1, version2;
    bool present;
    ServoFamily familyAfter;  // with servoFamily FamilyC before the tick
    bool pageShown;
    EditorPage page;
    std::vector<std::string> log;
    std::optional<std::pair<InfoLabel, std::string>> versionLabel;
};

class PollClassification : public ::testing::TestWithParam<ClassificationCase> {};

// Fills the reply's ack (byte 1), error (byte 2), family (byte 5) and three version bytes (6 to
// 8), then runs a single tick on a hand-built session whose adapter is marked ready.
TEST_P(PollClassification, SetsFamilyPageAndEdge) {
    const ClassificationCase& row = GetParam();
    ScriptedDevice device;
    device.identifyReply[1] = row.ack;
    device.identifyReply[2] = row.error;
    device.identifyReply[5] = row.family;
    device.identifyReply[6] = row.version0;
    device.identifyReply[7] = row.version1;
    device.identifyReply[8] = row.version2;

    link::LinkState state;
    state.hidDevice = &device;
    state.adapterReady = true;
    // FamilyC beforehand lets a row show whether a tick left the family alone or replaced it.
    state.servoFamily = ServoFamily::FamilyC;
    std::vector<std::chrono::milliseconds> pauses;
    // Pauses are collected, not slept, so their count can be checked.
    link::ReportTransport transport(state, [&](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    RecordingLog log;
    RecordingDisplay display;
    RecordingParamsDisplay paramsDisplay;
    paramsDisplay.page = EditorPage::FamilyB;  // so that a switch to A is visible
    ScriptedFileChooser files;
    params::EditorState editor;
    params::ServoSession session(state, transport, editor, log, display, paramsDisplay, files);

    session.tmr1Timer();

    EXPECT_EQ(state.servoPresent, row.present);
    // After one tick the was-present flag matches the presence just found.
    EXPECT_EQ(state.servoWasPresent, row.present);
    EXPECT_FALSE(state.pollBusy);
    EXPECT_EQ(state.servoFamily, row.familyAfter);
    // Rows with a bad ack or error byte show no page at all; the others show one.
    EXPECT_EQ(paramsDisplay.pageChanges > 0, row.pageShown);
    if (row.pageShown) {
        EXPECT_EQ(paramsDisplay.page, row.page);
    }
    EXPECT_EQ(log.lines, row.log);
    if (row.versionLabel) {
        EXPECT_EQ(display.labels[row.versionLabel->first], row.versionLabel->second);
    }

    // The identify request is the poll's own, zero-filled frame, sent without a pause first.
    link::Report expected{};
    expected[0] = 4;
    expected[1] = 138;
    expected[4] = 4;
    EXPECT_EQ(device.requests.front(), expected);
    // A plug-in pauses once before its log line and once per block chunk.
    EXPECT_EQ(pauses.size(), row.present ? 3u : 0u);
}

// Version labels print the three bytes as two hex digits each: 2, 14, 1 gives V020E01 and 0xAB,
// 14, 0x0C gives VAB0E0C. A middle version byte of 13 rejects both families and, like family byte
// 2, ends with no family and the A page; an ack of 2 or a nonzero error byte changes neither
// family nor page.
INSTANTIATE_TEST_SUITE_P(
    Replies, PollClassification,
    ::testing::Values(
        ClassificationCase{"FamilyA", 1, 0, 3, 2, 14, 1, true, ServoFamily::FamilyA, true, EditorPage::FamilyA,
                           {"Servo plug-in!"}, std::pair{InfoLabel::VersionA, std::string("Version: V020E01")}},
        ClassificationCase{"FamilyB", 1, 0, 4, 0xAB, 14, 0x0C, true, ServoFamily::FamilyB, true, EditorPage::FamilyB,
                           {"Servo plug-in!"}, std::pair{InfoLabel::VersionB, std::string("Version: VAB0E0C")}},
        ClassificationCase{"FamilyAWrongVersion", 1, 0, 3, 2, 13, 1, false, ServoFamily::None, true,
                           EditorPage::FamilyA, {}, std::nullopt},
        ClassificationCase{"FamilyBWrongVersion", 1, 0, 4, 1, 13, 5, false, ServoFamily::None, true,
                           EditorPage::FamilyA, {}, std::nullopt},
        ClassificationCase{"FamilyCUnknownToPoll", 1, 0, 2, 1, 14, 5, false, ServoFamily::None, true,
                           EditorPage::FamilyA, {}, std::nullopt},
        ClassificationCase{"AckTwo", 2, 0, 3, 2, 14, 1, false, ServoFamily::FamilyC, false, EditorPage::FamilyA, {},
                           std::nullopt},
        ClassificationCase{"ErrorByte", 1, 1, 3, 2, 14, 1, false, ServoFamily::FamilyC, false, EditorPage::FamilyA,
                           {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class PollTest : public SessionTest {};

// The plug-in edge costs two pauses before the first of two 205 block reads and one between them;
// a second tick sends only the identify, so the block is read once per plug-in.
TEST_F(PollTest, PlugInShowsTheServoAndReadsItsBlockOnce) {
    attach();
    session.tmr1Timer();

    EXPECT_EQ(log.lines, std::vector<std::string>{"Servo plug-in!"});
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: V010E05");
    EXPECT_EQ(display.labels[InfoLabel::ServoNameA], "Servo: SVA-1509");
    EXPECT_EQ(display.labels[InfoLabel::ProductionA], "Production: 2021/3/7");
    EXPECT_EQ(session.servoName(), "SVA-1509");
    EXPECT_TRUE(paramsDisplay.defaultEnabled);
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 120);
    EXPECT_EQ(exchangeOrder(), (std::vector<std::string>{"request 138", "reply", "pause 25", "pause 25",
                                                         "request 205", "reply", "pause 25", "request 205",
                                                         "reply"}));
    // The block goes into the poll's own buffer, not into paramBlock.
    EXPECT_EQ(session.paramBlock(), params::ParamBlock{});

    // Only the next tick's exchanges remain in the record.
    adapter.clearEvents();
    session.tmr1Timer();
    EXPECT_EQ(exchangeOrder(), (std::vector<std::string>{"request 138", "reply"}));
    EXPECT_EQ(log.lines.size(), 1u);
}

// The second tick after the unplug logs nothing more, and the name, labels and editor keep the
// removed servo's values.
TEST_F(PollTest, ServoRemovalIsLoggedOnceAndKeepsTheLastServosDisplay) {
    attach();
    session.tmr1Timer();
    adapter.unplugServo();
    session.tmr1Timer();
    session.tmr1Timer();

    EXPECT_EQ(log.lines, (std::vector<std::string>{"Servo plug-in!", "Servo remove!"}));
    EXPECT_EQ(display.labels[InfoLabel::ServoNameA], "Servo: SVA-1509");
    EXPECT_EQ(session.servoName(), "SVA-1509");
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 120);
}

TEST_F(PollTest, AdapterUnplugWithAServoLogsNoServoRemoval) {
    attach();
    session.tmr1Timer();
    // The refresh passes the unplug to the attachment; afterwards the log holds the adapter's
    // removal, the name label is emptied, and the tick logs no servo removal.
    controller.unplugAdapter();
    controller.refresh();
    session.tmr1Timer();

    EXPECT_EQ(log.lines, (std::vector<std::string>{"Servo plug-in!", "Adapter remove!"}));
    EXPECT_EQ(display.labels[InfoLabel::ServoNameA], "Servo: ");
    EXPECT_FALSE(state.pollBusy);
}

TEST_F(PollTest, FailedIdentifyKeepsPollBusyUntilALaterTickCompletes) {
    attach();
    // The identify after attach gets no reply.
    adapter.state().faults.push_back({138, 1, sim::FaultKind::NoReply});
    session.tmr1Timer();
    EXPECT_TRUE(state.pollBusy);
    EXPECT_TRUE(log.lines.empty());

    // A read click while the poll is still busy is refused with the connect error.
    session.imgReadClick();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error 01:Please check connect of module!"});

    // This tick's identify is answered, so the plug-in edge is seen only now.
    session.tmr1Timer();
    EXPECT_FALSE(state.pollBusy);
    EXPECT_EQ(log.lines.back(), "Servo plug-in!");
}

TEST_F(PollTest, FailedBlockReadOnPlugInShowsOnlyTheVersionAndIsNotRetried) {
    attach();
    // A 205 block read gets no reply.
    adapter.state().faults.push_back({205, 1, sim::FaultKind::NoReply});
    session.tmr1Timer();
    // The second tick is not a plug-in edge, so the block read is not tried again.
    session.tmr1Timer();

    EXPECT_EQ(log.lines, std::vector<std::string>{"Servo plug-in!"});
    EXPECT_EQ(display.labels[InfoLabel::VersionA], "Version: V010E05");
    EXPECT_EQ(display.labels.count(InfoLabel::ServoNameA), 0u);
    EXPECT_EQ(display.labels.count(InfoLabel::ProductionA), 0u);
    EXPECT_EQ(session.servoName(), "");
    // 22, not the block's 120: the editor never received the block.
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 22);
}

TEST_F(PollTest, NotReadyClearsPollBusyAndSendsNothing) {
    // No attach, so the adapter is not ready.
    state.pollBusy = true;
    session.tmr1Timer();
    EXPECT_FALSE(state.pollBusy);
    EXPECT_TRUE(adapter.events().empty());
}

struct DateCase {
    std::uint8_t day, month, year;
    bool defaultEnabled;
};

class PollDefaultAvailability : public SessionTest, public ::testing::WithParamInterface<DateCase> {};

// Day, month and year bytes set the production date; Default is enabled from 1/5/20 on: 1/4/20 and
// 31/12/19 disable it, 1/5/20 and 1/1/21 enable it.
TEST_P(PollDefaultAvailability, FollowsTheProductionDateForFamilyA) {
    const DateCase& row = GetParam();
    adapter.state().servo.block[params::field::prodDay] = row.day;
    adapter.state().servo.block[params::field::prodMonth] = row.month;
    adapter.state().servo.block[params::field::prodYear] = row.year;
    // Starts opposite to the expectation so only the tick can make it match.
    paramsDisplay.defaultEnabled = !row.defaultEnabled;
    attach();
    session.tmr1Timer();
    EXPECT_EQ(paramsDisplay.defaultEnabled, row.defaultEnabled);
}

INSTANTIATE_TEST_SUITE_P(Dates, PollDefaultAvailability,
                         ::testing::Values(DateCase{1, 4, 20, false}, DateCase{1, 5, 20, true},
                                           DateCase{1, 1, 21, true}, DateCase{31, 12, 19, false}));

TEST_F(PollTest, FamilyBServoDisablesDefaultAndFillsItsOwnPage) {
    // Family byte 4 makes this a FamilyB servo.
    adapter.state().servo.familyByte = 4;
    attach();
    session.tmr1Timer();
    EXPECT_FALSE(paramsDisplay.defaultEnabled);
    EXPECT_EQ(paramsDisplay.page, EditorPage::FamilyB);
    EXPECT_EQ(display.labels[InfoLabel::ServoNameB], "Servo: SVA-1509");
    EXPECT_EQ(display.labels[InfoLabel::ProductionB], "Production: 2021/3/7");
    EXPECT_EQ(display.labels[InfoLabel::VersionB], "Version: V010E05");
    EXPECT_EQ(display.labels.count(InfoLabel::ServoNameA), 0u);
    // On the B page the rztr3 bar takes the pwmPower byte.
    EXPECT_EQ(editor.position(TrackBar::rztr3), adapter.state().servo.block[params::field::pwmPower]);
}

TEST_F(PollTest, StarsInTheNameBecomeBlanksAndAZeroEndsIt) {
    // '*' becomes a blank and the first zero ends the name: A, B, *, 1, 2, 0 gives "AB 12".
    const std::uint8_t name[8] = {'A', 'B', '*', '1', '2', 0, 0, 0};
    std::memcpy(&adapter.state().servo.block[params::field::nameChars], name, 8);
    attach();
    session.tmr1Timer();
    EXPECT_EQ(session.servoName(), "AB 12");
    EXPECT_EQ(display.labels[InfoLabel::ServoNameA], "Servo: AB 12");
}

}  // namespace
}  // namespace ps::test
