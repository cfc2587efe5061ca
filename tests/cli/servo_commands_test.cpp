// The servo commands on the simulated adapter: output, exit status and the
// simulator's state afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/sysmacros.h>
#endif

#include <nlohmann/json.hpp>

#include "cli/environment.h"
#include "cli_fixture.h"
#include "link/report.h"
#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "params/param_block.h"
#include "sim/demo_servo.h"

namespace ps::cli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
namespace field = params::field;
namespace mode_flag = params::mode_flag;

// Command codes as they appear in the simulator's request log. requestCount and the fault entries
// below use them to count, or to make fail, the exchanges of one command.
constexpr std::uint8_t kWriteCommand = 203;
constexpr std::uint8_t kReadCommand = 205;
constexpr std::uint8_t kDefaultCommand = 90;

// The lines an attachment to the demo adapter prints before a command's own lines; joined() puts
// them in front of each expected output.
const std::vector<std::string> kAttachLines{"Info:USB Servo Adapter V1.3", "Adapter plug-in!"};

// The demo servo, with bytes the editor does not interpret filled, so that a
// command that writes anything but the editor's fields shows.
sim::SimState demoState() {
    // Offsets 80 to the end of the block hold their own offset, so block[90] is 90, and byte 9
    // holds 0x5A. Tests look at these bytes to show that a write kept the servo's own bytes.
    sim::SimState state;
    for (std::size_t offset = 80; offset < params::kBlockSize; ++offset) {
        state.servo.block[offset] = static_cast<std::uint8_t>(offset);
    }
    state.servo.block[9] = 0x5A;
    return state;
}

sim::SimState familyState(std::uint8_t familyByte, std::array<std::uint8_t, 3> versionBytes) {
    // Starts from demoState so the marker bytes are present for every family; only the family byte
    // and the three version bytes change.
    sim::SimState state = demoState();
    state.servo.familyByte = familyByte;
    state.servo.versionBytes = versionBytes;
    return state;
}

// first is taken by value and extended, so callers can pass kAttachLines and get a new list with a
// command's lines after it.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(CliTest, ReadPrintsTheLogThenEverySettingOfTheDemoServo) {
    const CliResult result = runOn(demoState(), {"read"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole of stdout is compared line by line, so an extra, missing or reordered line fails.
    EXPECT_THAT(result.outLines(), ElementsAreArray(joined(kAttachLines, {
                                                                             "Success read parameter!",
                                                                             "Servo Angle: 120",
                                                                             "Servo Neutral: 6",
                                                                             "Damping Factor: 220",
                                                                             "PWM Power: 78.4 %",
                                                                             "Sensitivity: High",
                                                                             "PPM Range: 900~2100 us",
                                                                             "Soft Start: on",
                                                                             "Inversion: on",
                                                                             "Narrow Band: off",
                                                                             "SANWA SSR: off",
                                                                             "Lose PPM Protection: Keep Position",
                                                                             "Over Load Protection: on",
                                                                             "Level 1: 1.4 S 60.0 %",
                                                                             "Level 2: 5.0 S 40.0 %",
                                                                             "Level 3: 10.4 S 29.0 %",
                                                                         })));
}

TEST_F(CliTest, ReadOutputFileHoldsTheServosBlockUnchanged) {
    const sim::SimState initial = demoState();
    const CliResult result = runOn(initial, {"read", "-o", path("copy.svo")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string written = readFile(path("copy.svo"));
    // The file is compared as a string of the block's length, byte for byte.
    EXPECT_EQ(written, std::string(initial.servo.block.begin(), initial.servo.block.end()));
    // READ reads; it never writes.
    EXPECT_EQ(result.requestCount(kWriteCommand), 0);
    EXPECT_EQ(savedState().servo.block, initial.servo.block);
}

TEST_F(CliTest, FailedReadLeavesNoOutputFileAndExitsOne) {
    sim::SimState initial = demoState();
    // Makes the simulated READ fail, so the command must exit 1 with the adapter's error line.
    initial.faults.push_back({kReadCommand, 1, sim::FaultKind::Ack0});
    const CliResult result = runOn(initial, {"read", "-o", path("copy.svo")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.outLines().back(), "Error 03:Can't read parameter!");
    EXPECT_THAT(result.err, HasSubstr("READ failed: Error 03:Can't read parameter!"));
    EXPECT_FALSE(std::filesystem::exists(path("copy.svo")));
    // Counts every entry in the test directory, so any partial or temporary file from the failed
    // read would show here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("")), std::filesystem::directory_iterator()), 2)
        << "only in.json and out.json may be left";
}

TEST_F(CliTest, AnOutputThatCannotBeCreatedStopsReadBeforeAnyExchange) {
    // The parent directory does not exist, so creating the output fails. An empty request list
    // shows this check comes before any exchange with the adapter.
    const CliResult result = runOn(demoState(), {"read", "-o", path("missing/copy.svo")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("Cannot create file " + path("missing/copy.svo")));
    EXPECT_TRUE(result.requests.empty());
}

#ifndef _WIN32  // no FIFOs, sockets or device files to make on Windows
// `read -o` onto a FIFO or device node is refused before any exchange and
// leaves the node as it was; onto a symbolic link it writes the file the
// link points to and keeps the link.
TEST_F(CliTest, ReadOutputKeepsNodesAndLinks) {
    // Making a FIFO needs no privilege, so its failure stops the test. Making a character device
    // usually does, so that node is tested only when mknod succeeds.
    ASSERT_EQ(::mkfifo(path("pipe.svo").c_str(), 0600), 0);
    std::vector<std::pair<std::string, std::string>> nodes = {{"pipe.svo", "a FIFO"}};
    if (::mknod(path("null.svo").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        nodes.emplace_back("null.svo", "a character device");
    }
    // Each node must be refused with exit 1 and a message naming its kind, with no exchange. It
    // must also not have been replaced by a regular file.
    for (const auto& [name, kind] : nodes) {
        const CliResult result = runOn(demoState(), {"read", "-o", path(name)});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_THAT(result.err, HasSubstr("Cannot create file " + path(name) + ": it is " + kind +
                                          ", not a regular file"));
        EXPECT_TRUE(result.requests.empty()) << name;
        EXPECT_FALSE(std::filesystem::is_regular_file(path(name))) << name;
    }

    const sim::SimState initial = demoState();
    writeFile("target.svo", "old");
    // The link target is relative, so it names target.svo beside the link. The read must write
    // through the link and leave the link itself in place.
    std::filesystem::create_symlink("target.svo", path("link.svo"));
    const CliResult result = runOn(initial, {"read", "-o", path("link.svo")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.svo")));
    EXPECT_EQ(readFile(path("target.svo")), std::string(initial.servo.block.begin(), initial.servo.block.end()));
}
#endif

// One identify scenario: the identity bytes to simulate, the expected exit status, and the lines
// expected at the end of stdout, which leaves the attach lines out of the comparison.
struct IdentifyCase {
    const char* name;
    std::uint8_t familyByte;
    std::array<std::uint8_t, 3> versionBytes;
    int status;
    std::vector<std::string> lastLines;
};

// Lets gtest print the case by its name instead of a dump of its bytes.
void PrintTo(const IdentifyCase& item, std::ostream* out) { *out << item.name; }

class IdentifyTest : public CliTest, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(IdentifyTest, ReportsWhatReadFound) {
    const IdentifyCase& identify = GetParam();
    const CliResult result = runOn(familyState(identify.familyByte, identify.versionBytes), {"identify"});
    EXPECT_EQ(result.status, identify.status) << result.err;
    const std::vector<std::string> lines = result.outLines();
    // Guards the tail comparison below, which would step before begin() if the output were shorter
    // than the expected tail.
    ASSERT_GE(lines.size(), identify.lastLines.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(identify.lastLines.size()), lines.end()),
              identify.lastLines);
}

// The version line prints each version byte as two hex digits, so {1, 14, 5} becomes V010E05. The
// Unknown case differs from FamilyA only in the middle version byte, 13 instead of 14, and it
// fails with exit 1.
INSTANTIATE_TEST_SUITE_P(
    Families, IdentifyTest,
    ::testing::Values(
        IdentifyCase{"FamilyA", 3, {1, 14, 5}, 0,
                     {"Success read parameter!", "Family: A", "Version: V010E05", "Servo: SVA-1509",
                      "Production: 2021/3/7"}},
        // READ takes family byte 4 as FamilyB whatever its version bytes.
        IdentifyCase{"FamilyB", 4, {2, 7, 1}, 0,
                     {"Success read parameter!", "Family: B", "Version: V020701", "Servo: SVA-1509",
                      "Production: 2021/3/7"}},
        // FamilyC: READ logs nothing and its block means nothing.
        IdentifyCase{"FamilyC", 2, {1, 14, 3}, 0, {"Adapter plug-in!", "Family: C", "Version: V010E03"}},
        IdentifyCase{"Unknown", 3, {1, 13, 5}, 1, {"Adapter plug-in!", "Error 02:Please check connect of module!"}}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, WriteGivesTheServoTheFilesSettingsInItsOwnBlock) {
    const sim::SimState initial = demoState();
    // A file from another servo: other settings, other name, other bytes
    // the editor does not carry.
    params::ParamBlock file = sim::demoFactoryBlock();
    // Each changed setting differs from the demo servo, so the written block shows whether it went
    // through.
    file[field::angle] = 77;
    file[field::neutral] = 118;  // -10
    file[field::modeFlags] = mode_flag::narrowBand | mode_flag::lostPpmHold | mode_flag::lostPpmNeutral;
    for (std::size_t index = 0; index < field::nameLength; ++index) file[field::nameChars + index] = 'Z';
    // Offsets 72 to the end become 0xEE. demoState put 90 at offset 90, so finding 90 there
    // afterwards shows these file bytes were not copied.
    for (std::size_t offset = 72; offset < params::kBlockSize; ++offset) file[offset] = 0xEE;

    const CliResult result = runOn(initial, {"write", writeBlock("other.svo", file)});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.outLines(), ElementsAreArray(joined(kAttachLines, {"Servo plug-in!", "Success write parameter!"})));

    const params::ParamBlock written = savedState().servo.block;
    // The editor's rules: the file decoded by the servo's family, encoded
    // into the block the servo sent.
    params::ParamBlock expected = initial.servo.block;
    // The expected block comes from the editor's own FamilyA decode of the file, encoded into a
    // copy of the servo's block, so the test follows the editor's rules instead of restating them.
    params::EditorState editor;
    params::ShowParamsFamilyA(editor, file.data());
    params::CollectParamsFamilyA(editor, expected.data());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written[field::angle], 77);
    EXPECT_EQ(written[field::neutral], 118);
    // The file sets the narrow-band flag, so the written PPM upper bound is the narrow band's
    // upper limit.
    EXPECT_EQ(params::readU16(written.data(), field::ppmUpper), params::kNarrowBandLimits.upper);
    // What the editor does not carry stays the servo's own.
    EXPECT_EQ(params::servoNameText(written.data()), "SVA-1509");
    EXPECT_EQ(written[9], 0x5A);
    EXPECT_EQ(written[90], 90);
}

TEST_F(CliTest, WriteActsOnThePollsFamilyAndRefusesServosThePollDoesNotKnow) {
    // The poll knows FamilyA and B only with middle version byte 14.
    for (const auto& [familyByte, versionBytes] :
         {std::pair<std::uint8_t, std::array<std::uint8_t, 3>>{2, {1, 14, 3}}, {4, {1, 13, 1}}}) {
        // Each identity must fail before any WRITE is sent, and the state saved afterwards must
        // still be the starting block.
        const sim::SimState initial = familyState(familyByte, versionBytes);
        const CliResult result = runOn(initial, {"write", writeBlock("file.svo", sim::demoFactoryBlock())});
        EXPECT_EQ(result.status, 1) << int{familyByte};
        EXPECT_EQ(result.outLines().back(), "Error 05:Please check connect or module");
        EXPECT_THAT(result.err, HasSubstr("WRITE failed: Error 05:Please check connect or module"));
        EXPECT_EQ(result.requestCount(kWriteCommand), 0);
        EXPECT_EQ(savedState().servo.block, initial.servo.block) << "the state is saved also when the command failed";
    }
}

TEST_F(CliTest, WriteOfAShortFileWithForceWarnsAndTakesTheMissingBytesAsZero) {
    const sim::SimState initial = demoState();
    // A five-byte file, far short of a block; --force lets write go on with a warning instead of
    // refusing.
    const std::string shortFile = writeFile("short.svo", std::string("\x3B\xD0\x0B\xF6\x40", 5));
    const CliResult result = runOn(initial, {"write", "--force", shortFile});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("holds 5 bytes, not 95"));
    // The expected block is the five file bytes followed by zeros, run through the same editor
    // decode and encode as the full-size write test.
    params::ParamBlock fileBlock{};
    std::copy_n(std::string("\x3B\xD0\x0B\xF6\x40", 5).begin(), 5, fileBlock.begin());
    params::ParamBlock expected = initial.servo.block;
    params::EditorState editor;
    params::ShowParamsFamilyA(editor, fileBlock.data());
    params::CollectParamsFamilyA(editor, expected.data());
    EXPECT_EQ(savedState().servo.block, expected);
    EXPECT_EQ(savedState().servo.block[field::angle], 0x40);
}

// One set scenario on the demo servo: the assignments in command-line order, and the angle, band
// flags and PPM upper bound the written block must carry.
struct BandCase {
    const char* name;
    std::vector<std::string> assignments;
    std::uint8_t angle;
    std::uint8_t bandFlags;
    std::uint16_t ppmUpper;
};

void PrintTo(const BandCase& item, std::ostream* out) { *out << item.name; }

class SetBandTest : public CliTest, public ::testing::WithParamInterface<BandCase> {};

// The demo servo: angle 120, standard band, PPM range 900~2100 us.
TEST_P(SetBandTest, AppliesChangesInOrderWithTheEditorsRescaling) {
    const BandCase& band = GetParam();
    std::vector<std::string> arguments{"set"};
    // The assignments keep the order given, because the result depends on that order.
    arguments.insert(arguments.end(), band.assignments.begin(), band.assignments.end());
    const CliResult result = runOn(demoState(), arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // set reads the servo's block before it writes, so both success lines appear in this order.
    EXPECT_THAT(result.outLines(), ElementsAreArray(joined(kAttachLines, {"Servo plug-in!", "Success read parameter!",
                                                                          "Success write parameter!"})));
    const params::ParamBlock written = savedState().servo.block;
    EXPECT_EQ(written[field::angle], band.angle);
    // The angle is stored twice, and both copies must agree.
    EXPECT_EQ(written[field::angleCopy], band.angle);
    // Only the narrow-band and SSR bits are compared, so the demo servo's other mode flags do not
    // matter.
    EXPECT_EQ(written[field::modeFlags] & (mode_flag::narrowBand | mode_flag::ssrMode), band.bandFlags);
    EXPECT_EQ(params::readU16(written.data(), field::ppmUpper), band.ppmUpper);
}

// Turning narrow band on halves an angle set before it, 100 to 50, and halves the PPM upper bound,
// 12862 to 6431. An angle set after it is kept as given. Narrow band on then off restores 120 and
// 12862, but SSR on (48, 2878) then off gives 118, not 120. Turning SSR off when it is already off
// rescales nothing, so 255 is kept.
INSTANTIATE_TEST_SUITE_P(
    Bands, SetBandTest,
    ::testing::Values(BandCase{"AngleThenNarrowBand", {"angle=100", "narrow-band=on"}, 50, mode_flag::narrowBand, 6431},
                      BandCase{"NarrowBandThenAngle", {"narrow-band=on", "angle=100"}, 100, mode_flag::narrowBand, 6431},
                      BandCase{"NarrowBandOnAndOff", {"narrow-band=on", "narrow-band=off"}, 120, 0, 12862},
                      BandCase{"SsrOn", {"sanwa-ssr=on"}, 48, mode_flag::ssrMode, 2878},
                      BandCase{"SsrOnAndOff", {"sanwa-ssr=on", "sanwa-ssr=off"}, 118, 0, 12862},
                      BandCase{"SsrAlreadyOffChangesNothing", {"sanwa-ssr=off", "angle=255"}, 255, 0, 12862}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, SetWritesOverloadLevelsAsTheSpinEditsEncodeThem) {
    // Only level 2 and the lost-signal choice are assigned: 10.0 s is stored as 98 and 29% as 73,
    // while level 1's PWM byte must read 153. release clears both lost-PPM bits.
    const CliResult result = runOn(demoState(), {"set", "level2-time=10.0", "level2-pwm=29", "lost-signal=release"});
    ASSERT_EQ(result.status, 0) << result.err;
    const params::ParamBlock written = savedState().servo.block;
    EXPECT_EQ(written[field::olTime2], 98);
    EXPECT_EQ(written[field::olPwm2], 73);
    EXPECT_EQ(written[field::olPwm1], 153);
    EXPECT_EQ(written[field::modeFlags] & (mode_flag::lostPpmHold | mode_flag::lostPpmNeutral), 0);
}

TEST_F(CliTest, SetOnASecondFamilyServoChangesItsThreeSettings) {
    sim::SimState initial = familyState(4, {1, 14, 1});
    // Starting values away from the results make the change visible: pwm=100% is stored as 255 and
    // proptl=2.5 as 25.
    initial.servo.block[field::pwmPower] = 100;
    initial.servo.block[field::proPtlTime] = 60;
    const CliResult result = runOn(initial, {"set", "pwm=100%", "proptl=2.5", "inversion=off"});
    ASSERT_EQ(result.status, 0) << result.err;
    const params::ParamBlock written = savedState().servo.block;
    EXPECT_EQ(written[field::pwmPower], 255);
    EXPECT_EQ(written[field::proPtlTime], 25);
    // invert cleared, its companion toggled (it was set).
    EXPECT_EQ(written[field::modeFlags] & (mode_flag::invert | mode_flag::invertCompanion), 0);
    // The first family's fields stay as the servo had them.
    EXPECT_EQ(written[field::angle], initial.servo.block[field::angle]);
}

struct RefusedSetCase {
    const char* name;
    std::uint8_t familyByte;
    std::vector<std::string> assignments;
    const char* message;
};

void PrintTo(const RefusedSetCase& item, std::ostream* out) { *out << item.name; }

class SetRefusedTest : public CliTest, public ::testing::WithParamInterface<RefusedSetCase> {};

TEST_P(SetRefusedTest, WritesNothingAndExitsTwo) {
    // Exit 2 marks a refused assignment. No WRITE may be sent, and the saved block must equal the
    // starting one.
    const RefusedSetCase& refused = GetParam();
    const sim::SimState initial = familyState(refused.familyByte, {1, 14, 5});
    std::vector<std::string> arguments{"set"};
    arguments.insert(arguments.end(), refused.assignments.begin(), refused.assignments.end());
    const CliResult result = runOn(initial, arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(refused.message));
    EXPECT_EQ(result.requestCount(kWriteCommand), 0);
    EXPECT_EQ(savedState().servo.block, initial.servo.block);
}

// The first two cases are refused because an earlier assignment in the same command switched off
// what the later one needs, so the order matters. The last two give a field of the other family.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SetRefusedTest,
    ::testing::Values(
        RefusedSetCase{"SsrWhileNarrowBand", 3, {"narrow-band=on", "sanwa-ssr=on"}, "put narrow-band=off before it"},
        RefusedSetCase{"LevelWhileProtectionOff", 3, {"overload=off", "level1-time=2"}, "put overload=on before it"},
        RefusedSetCase{"FirstFamilyFieldOnSecondFamily", 4, {"angle=100"}, "not a setting of a FamilyB servo"},
        RefusedSetCase{"SecondFamilyFieldOnFirstFamily", 3, {"proptl=1.0"}, "not a setting of a FamilyA servo"}),
    [](const ::testing::TestParamInfo<RefusedSetCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, SetInputErrorsAreFoundBeforeAnythingIsSent) {
    // An adapter that was never set up would be set up by any attachment.
    sim::SimState initial = demoState();
    initial.adapter.configByte = 0;
    // Each bad argument follows a valid angle=100, so one bad assignment must stop the whole
    // command, not only itself. The cases cover unknown fields, malformed text, bounds at both
    // ends, and values between encodable steps such as pwm=40.1%.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"foo=1", "Unknown field 'foo'"},
        {"angle", "is not FIELD=VALUE"},
        {"angle=", "has no value"},
        {"angle=0", "is out of range: angle takes a whole number from 1 to 255"},
        {"angle=256", "is out of range"},
        {"angle=1.5", "is not a whole number"},
        {"neutral=-128", "is out of range"},
        {"damping=601", "is out of range"},
        {"pwm=99", "is out of range"},
        {"pwm=40.1%", "nearest: 40.0% at position 102"},
        {"sensitivity=medium", "is not a choice"},
        {"inversion=maybe", "is not on or off"},
        {"level1-time=10.6", "is out of range"},
        {"level1-time=1.25", "has more than one decimal"},
        {"level3-pwm=28.9", "is out of range"},
        {"proptl=25.6", "is out of range"},
    };
    for (const auto& [argument, message] : cases) {
        const CliResult result = runOn(initial, {"set", "angle=100", argument});
        EXPECT_EQ(result.status, 2) << argument;
        EXPECT_THAT(result.err, HasSubstr(message)) << argument;
        EXPECT_TRUE(result.requests.empty()) << argument;
        EXPECT_EQ(savedState().adapter.configByte, 0) << argument;
    }
}

// One DEFAULT scenario: the family, the production year and month bytes written into the block,
// and whether DEFAULT must be sent.
struct DefaultCase {
    const char* name;
    std::uint8_t familyByte;
    std::uint8_t prodYear;
    std::uint8_t prodMonth;
    bool sent;
};

void PrintTo(const DefaultCase& item, std::ostream* out) { *out << item.name; }

class DefaultTest : public CliTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultTest, IsSentOnlyWhereTheWindowOffersIt) {
    const DefaultCase& servo = GetParam();
    sim::SimState initial = familyState(servo.familyByte, {1, 14, 5});
    initial.servo.block[field::prodYear] = servo.prodYear;
    initial.servo.block[field::prodMonth] = servo.prodMonth;
    const CliResult result = runOn(initial, {"default"});
    // There must be exactly one DEFAULT request when it is offered, and none when it is refused.
    EXPECT_EQ(result.requestCount(kDefaultCommand), servo.sent ? 1 : 0);
    if (servo.sent) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.outLines().back(), "Success to default!");
        // After a reset, the servo's block must equal its factory block.
        EXPECT_EQ(savedState().servo.block, initial.servo.factoryBlock);
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("DEFAULT is not available for this servo"));
        EXPECT_EQ(savedState().servo.block, initial.servo.block);
    }
}

// For FamilyA the cut-off lies between year 20 month 4, which is refused, and year 20 month 5,
// which is offered. A FamilyB servo is refused even with year 21.
INSTANTIATE_TEST_SUITE_P(Servos, DefaultTest,
                         ::testing::Values(DefaultCase{"FirstFamily2021", 3, 21, 1, true},
                                           DefaultCase{"FirstFamilyMay2020", 3, 20, 5, true},
                                           DefaultCase{"FirstFamilyApril2020", 3, 20, 4, false},
                                           DefaultCase{"FirstFamily2019", 3, 19, 12, false},
                                           DefaultCase{"SecondFamily", 4, 21, 1, false},
                                           // READ leaves DEFAULT offered for a FamilyC servo, whatever
                                           // its block says: the window resets it too.
                                           DefaultCase{"ThirdFamilyAsTheWindowAllows", 2, 19, 1, true}),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, AttachmentFailuresSayWhy) {
    sim::SimState absent = demoState();
    absent.adapter.present = false;
    sim::SimState misconfigured = demoState();
    misconfigured.adapter.configByte = 7;
    // Two adapter faults and a device path that names no adapter. Each must fail with exit 1
    // before any READ request, with a message that says which case it hit.
    const std::vector<std::tuple<sim::SimState, std::vector<std::string>, std::string>> cases{
        {absent, {"read"}, "No programming adapter found"},
        {misconfigured, {"read"}, "did not become ready"},
        {demoState(), {"--device", "/dev/hidraw9", "read"}, "No programming adapter at /dev/hidraw9. Adapters found: sim:adapter#1."},
    };
    for (const auto& [state, arguments, message] : cases) {
        const CliResult result = runOn(state, arguments);
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_THAT(result.err, HasSubstr(message));
        EXPECT_EQ(result.requestCount(kReadCommand), 0) << message;
    }
    // Naming the simulated adapter by its listed id selects it, so identify succeeds.
    const CliResult chosen = runOn(demoState(), {"--device", "sim:adapter#1", "identify"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
}

TEST_F(CliTest, RealDevicesAreRefusedInTests) {
    // run is used here instead of runOn, and the command must refuse, pointing to --simulate.
    const CliResult result = run({"read"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("use --simulate"));
}

TEST_F(CliTest, JsonOutputIsOneDocumentWithLogAndData) {
    const sim::SimState initial = demoState();
    const CliResult read = runOn(initial, {"--json", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    const nlohmann::json document = nlohmann::json::parse(read.out);  // throws on anything else
    EXPECT_EQ(document["command"], "read");
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["log"], nlohmann::json(joined(kAttachLines, {"Success read parameter!"})));
    EXPECT_EQ(document["settings"]["angle"], 120);
    EXPECT_EQ(document["settings"]["lostSignal"], "keep");
    EXPECT_EQ(document["settings"]["level3"]["timeSeconds"], 10.4);
    // Builds the expected hex text of the block, two uppercase digits per byte in block order, so
    // 0x5A becomes "5A".
    std::string hex;
    for (const std::uint8_t byte : initial.servo.block) {
        constexpr char digits[] = "0123456789ABCDEF";
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    EXPECT_EQ(document["block"], hex);

    sim::SimState failing = demoState();
    // Makes the WRITE fail. The output must still be one complete JSON document, with ok false,
    // the error and a log ending in the adapter's error line.
    failing.faults.push_back({kWriteCommand, 1, sim::FaultKind::Ack0});
    // --json comes after the subcommand here and before it in the read above, so both positions
    // are exercised.
    const CliResult write = runOn(failing, {"write", "--json", writeBlock("file.svo", sim::demoFactoryBlock())});
    EXPECT_EQ(write.status, 1);
    const nlohmann::json failed = nlohmann::json::parse(write.out);
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["error"], "WRITE failed: Error 06:Can't write parameter!");
    EXPECT_EQ(failed["log"].back(), "Error 06:Can't write parameter!");
}

TEST_F(CliTest, ListShowsTheSimulatedAdapter) {
    // list prints one line per adapter, the id and the product name separated by a tab, without
    // any exchange with the adapter.
    const CliResult text = runOn(demoState(), {"list"});
    EXPECT_EQ(text.status, 0);
    EXPECT_THAT(text.outLines(), ElementsAre("sim:adapter#1\tUSB Servo Adapter V1.3"));
    EXPECT_TRUE(text.requests.empty());
    const CliResult json = runOn(demoState(), {"list", "--json"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["adapters"][0]["productName"], "USB Servo Adapter V1.3");
}

}  // namespace
}  // namespace ps::cli::testing
