// The UPF command on the simulated adapter: every ending with its log lines,
// closing exchange and poll timer; the frames, masking and random fill the
// boot loader receives; progress; the model and name checks; the adapter
// switch; and what a damaged firmware file may not do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cipher/txaes.h"
#include "common/open_values.h"
#include "firmware/firmware_error.h"
#include "firmware/firmware_key.h"
#include "firmware/firmware_update.h"
#include "hex_records.h"
#include "link/report.h"
#include "scoped_temp_directory.h"
#include "sim/sim_state.h"
#include "tests/support/environment_variable.h"
#include "update_rig.h"

namespace ps::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::countingRandomBytes;
using testing::dataRecord;
using testing::dataRecordWithChecksum;
using testing::ScopedTempDirectory;
using testing::UpdateRig;

// Drives the UPF command, rig.update.imgUPFClick, against the simulated adapter and boot loader of
// UpdateRig, which also provides the log, the file dialog in rig.files, the Form2 question and the
// tmr1 poll timer. Each test prepares sim state and faults, encrypts a plaintext into TMPDIR/input
// with sfw() and points the dialog at it. It then clicks once and checks log lines, recorded
// requests and replies, and the firmware the sim stored. The constants are request command bytes.
// TearDown fails any test that leaves a file outside input.
constexpr std::uint8_t kBootQuery = 128;
constexpr std::uint8_t kChallenge = 129;
constexpr std::uint8_t kFirmwareLine = 130;
constexpr std::uint8_t kCloseUpdate = 131;
constexpr std::uint8_t kConfigByte = 144;

// Six lines: header, two erase lines, records of 16 and 4 data bytes, end.
const std::string kFirmware = "@0A01SVA-1509\r\n$0000\r\n$0400\r\n" + dataRecord(0x0000, 16, 0x40) + "\r\n" +
                              dataRecord(0x0010, 4, 0x80) + "\r\n:00000001FF\r\n";

// Keeps the recorded requests with this command byte, in the order they were sent.
std::vector<link::Report> requestsWith(const sim::SimulatedAdapter& adapter, std::uint8_t command) {
    std::vector<link::Report> found;
    for (const link::Report& request : adapter.requests()) {
        if (request[link::block_request::kCommand] == command) {
            found.push_back(request);
        }
    }
    return found;
}

// The command byte of every recorded request, in order, so a whole exchange sequence can be
// matched at once.
std::vector<std::uint8_t> commandsOf(const sim::SimulatedAdapter& adapter) {
    std::vector<std::uint8_t> commands;
    for (const link::Report& request : adapter.requests()) {
        commands.push_back(request[link::block_request::kCommand]);
    }
    return commands;
}

// The 22 data bytes of a short request.
std::vector<std::uint8_t> payloadOf(const link::Report& request) {
    // Copies kPayloadSize bytes starting at kData; the report must be long enough to hold them.
    const auto first = request.begin() + link::short_request::kData;
    return {first, first + update_exchange::kPayloadSize};
}

// A fresh TMPDIR holding the encrypted files in "input"; every test checks
// that nothing else is left there.
class FirmwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(input());
        // Each test starts from the default key; the damaged-file test sets a malformed value
        // itself.
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
    }
    // Runs after the test body, so a load that wrote plaintext outside input fails the very test
    // in which it happened.
    void TearDown() override { EXPECT_THAT(temp.entriesExcept({"input"}), IsEmpty()) << "plaintext left behind"; }

    std::filesystem::path input() const { return temp.path() / "input"; }

    // Encrypts plaintext into input/<name> and leaves input/<name>.txt beside it, which TearDown
    // ignores; reusing a name overwrites both.
    std::string sfw(const std::string& plaintext, const FirmwareKey& key = defaultFirmwareKey(),
                    const std::string& name = "update.sfw") {
        const std::filesystem::path plain = input() / (name + ".txt");
        const std::filesystem::path encrypted = input() / name;
        {
            std::ofstream stream(plain, std::ios::binary);
            stream << plaintext;
        }
        cipher::TXAes cipher;
        // EXPECT, not ASSERT, because gtest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(cipher.AESEncFile(plain, encrypted, key.data()));
        return encrypted.string();
    }

    ScopedTempDirectory temp;
};

// --- every ending --------------------------------------------------------

struct OutcomeCase {
    const char* name;
    // Changes the simulator before the rig is built from it, so faults and boot loader answers are
    // in place from the first request.
    std::function<void(sim::SimState&)> prepareSim;
    // Changes the rig after identification and before the click.
    std::function<void(UpdateRig&)> prepareRig;
    std::optional<std::string> plaintext;  // nothing: the dialog is cancelled
    std::vector<std::string> lines;        // every line the command logs
    // closing: exactly one closing request (131) must be sent, and it must be the last; timerOn:
    // whether tmr1 runs once the command ends.
    bool closing;
    bool timerOn;
};

TEST_F(FirmwareUpdateTest, EveryEndingLogsClosesAndSetsThePollTimer) {
    // A no-op usable for both prepare steps, because its parameter is generic.
    const auto nothing = [](auto&) {};
    // Builds a sim step that makes the nth request with the given command fail in the given way.
    const auto fault = [](std::uint8_t command, int nth, sim::FaultKind kind) {
        return [=](sim::SimState& state) { state.faults.push_back({command, nth, kind}); };
    };
    // '#' in place of '@' ends the command right after the boot version without an error line, yet
    // the closing is still sent.
    const std::string badHeader = "#0A01SVA-1509\r\n$0000\r\n" + dataRecord(0, 1);
    const std::vector<OutcomeCase> cases = {
        {"adapter not ready", nothing, [](UpdateRig& rig) { rig.state.adapterReady = false; }, kFirmware,
         {"Error :Please check connect of module!"}, false, false},
        {"poll busy", nothing, [](UpdateRig& rig) { rig.state.pollBusy = true; }, kFirmware,
         {"Error :Please check connect of module!"}, false, false},
        {"boot reply not V", [](sim::SimState& state) { state.bootloader.version = "W1.3"; }, nothing, kFirmware,
         {"Boot Version:ERROR!"}, true, true},
        {"boot query unanswered", fault(kBootQuery, 1, sim::FaultKind::NoReply), nothing, kFirmware,
         {"Boot Version:ERROR!"}, true, true},
        {"boot loader V0.2", [](sim::SimState& state) { state.bootloader.version = "V0.2"; }, nothing, kFirmware,
         {"Boot Version:V0.2", "Boot Version is too old, Can't update.Please use v1.1 software to update."}, true,
         true},
        {"boot loader V0x2", [](sim::SimState& state) { state.bootloader.version = "V0x2"; }, nothing, kFirmware,
         {"Boot Version:V0x2", "Boot Version is too old, Can't update.Please use v1.1 software to update."}, true,
         true},
        {"boot loader V0.1 is not too old", [](sim::SimState& state) { state.bootloader.version = "V0.1"; }, nothing,
         kFirmware, {"Boot Version:V0.1", "83%", "Success Update!"}, true, true},
        {"boot loader V0.3 is not too old", [](sim::SimState& state) { state.bootloader.version = "V0.3"; }, nothing,
         kFirmware, {"Boot Version:V0.3", "83%", "Success Update!"}, true, true},
        {"file dialog cancelled", nothing, nothing, std::nullopt,
         {"Boot Version:V1.3", "Error Update,please check connect."}, true, false},
        {"challenge refused", fault(kChallenge, 1, sim::FaultKind::Ack0), nothing, kFirmware,
         {"Boot Version:V1.3", "Error Update-01 please check connect."}, true, true},
        {"header without marker", nothing, nothing, badHeader, {"Boot Version:V1.3"}, true, true},
        {"model mismatch", [](sim::SimState& state) { state.bootloader.model = {10, 2}; }, nothing, kFirmware,
         {"Boot Version:V1.3", "Error 1030:Firmware is incorrect."}, true, true},
        {"name mismatch", nothing, nothing, "@0A01SVA-1510\r\n$0000\r\n" + dataRecord(0, 1),
         {"Boot Version:V1.3", "Error 1031:Firmware is incorrect."}, true, true},
        {"confirmation answered No", [](sim::SimState& state) { state.servo.familyByte = 9; },
         [](UpdateRig& rig) { rig.form2.answer = false; }, kFirmware,
         {"Boot Version:V1.3", "Error 1032:Firmware upgrade is terminated."}, true, true},
        {"erase reply not 0x55", fault(kFirmwareLine, 1, sim::FaultKind::WrongReply), nothing, kFirmware,
         {"Boot Version:V1.3", "0%", "Error Update-02 Erase error.", "Error Update,please check connect."}, true,
         false},
        // The 16-byte record's checksum is 0x78; the wrong reply is one more.
        {"write reply not the checksum", fault(kFirmwareLine, 3, sim::FaultKind::WrongReply), nothing, kFirmware,
         {"Boot Version:V1.3", "33%", "Error Update-02 Write error.", "-->0x79 at 3 line",
          "Error Update,please check connect."},
         true, false},
        {"adapter removed while choosing the file", nothing,
         [](UpdateRig& rig) {
             // Runs while the file dialog is open. The adapter disappears and the controller
             // notices, so the command logs "Adapter remove!", fails at the first erase and sends
             // no closing.
             rig.files.whileOpen = [&rig] {
                 rig.controller.unplugAdapter();
                 rig.controller.refresh();
             };
         },
         kFirmware,
         {"Boot Version:V1.3", "Adapter remove!", "0%", "Error Update-02 Erase error.",
          "Error Update,please check connect."},
         false, false},
        {"all lines sent", nothing, nothing, kFirmware, {"Boot Version:V1.3", "83%", "Success Update!"}, true, true},
    };
    // Grounds the 0x79 above. 0x10 plus the bytes 0x40 to 0x4F sums to 0x488, and the two's
    // complement of the low byte 0x88 is 0x78, the Intel HEX checksum of that record.
    ASSERT_EQ(testing::intelHexChecksum({0x10, 0x00, 0x00, 0x00, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                                         0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F}),
              0x78);

    for (const OutcomeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh simulator and rig for each case, so faults and flashed data never carry over.
        sim::SimState simState;
        testCase.prepareSim(simState);
        UpdateRig rig(simState);
        rig.attachAndIdentify();
        testCase.prepareRig(rig);
        rig.tmr1.start();  // running, as after an attachment
        if (testCase.plaintext) {
            rig.files.path = sfw(*testCase.plaintext);
        }

        rig.update.imgUPFClick();

        EXPECT_EQ(rig.log.lines, testCase.lines);
        EXPECT_EQ(rig.tmr1.active, testCase.timerOn);
        const std::vector<link::Report> closings = requestsWith(rig.adapter, kCloseUpdate);
        if (testCase.closing) {
            ASSERT_EQ(closings.size(), 1u);
            // The closing must follow every firmware line as the final request, and the sim must
            // have counted it once.
            EXPECT_EQ(rig.adapter.requests().back(), closings.front()) << "the closing exchange comes last";
            EXPECT_EQ(rig.adapter.state().firmware.closed, 1);
        } else {
            EXPECT_THAT(closings, IsEmpty());
        }
        // These two endings give up before sending anything to the adapter.
        if (testCase.lines.front() == "Error :Please check connect of module!") {
            EXPECT_THAT(rig.adapter.requests(), IsEmpty());
        }
    }
}

TEST_F(FirmwareUpdateTest, SuccessFlashesTheFileAndHandsTheServoBackToThePoll) {
    UpdateRig rig;
    rig.attachAndIdentify();
    rig.files.path = sfw(kFirmware);
    rig.update.imgUPFClick();

    ASSERT_EQ(rig.log.lines.back(), "Success Update!");
    // Exactly one filter index, 2, was recorded for the file dialog.
    EXPECT_THAT(rig.files.filterIndices, ElementsAre(2));
    const sim::FirmwareState& flashed = rig.adapter.state().firmware;
    // Each erase line "$hhll" reaches the sim as its two address bytes, here 0x0000 and 0x0400.
    EXPECT_EQ(flashed.erased, (std::vector<std::array<std::uint8_t, 2>>{{0x00, 0x00}, {0x04, 0x00}}));
    ASSERT_EQ(flashed.records.size(), 2u);
    // dataRecord(address, count, first) yields data counting up from first: 16 bytes from 0x40
    // here, and 4 from 0x80 below.
    EXPECT_EQ(flashed.records[0], (sim::FirmwareRecord{0x0000, 0,
                                                       {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
                                                        0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F}}));
    EXPECT_EQ(flashed.records[1], (sim::FirmwareRecord{0x0010, 0, {0x80, 0x81, 0x82, 0x83}}));
    // One firmware-line request for each of the two erase and two data lines; the header and the
    // end record send none.
    EXPECT_THAT(commandsOf(rig.adapter), ElementsAre(kBootQuery, kChallenge, kFirmwareLine, kFirmwareLine,
                                                     kFirmwareLine, kFirmwareLine, kCloseUpdate));
    // After success, the poll's record of the servo is cleared, so the servo counts as absent with
    // no family.
    EXPECT_FALSE(rig.state.pollBusy);
    EXPECT_FALSE(rig.state.servoPresent);
    EXPECT_FALSE(rig.state.servoWasPresent);
    EXPECT_EQ(rig.state.servoFamily, link::ServoFamily::None);

    // The next tick finds the servo as newly plugged in and reads it again.
    rig.forgetRecords();
    rig.poll();
    EXPECT_THAT(rig.log.lines, ElementsAre("Servo plug-in!"));
    EXPECT_EQ(rig.state.servoFamily, link::ServoFamily::FamilyA);
}

// A file that writes nothing is no firmware (a garbled one, most likely):
// refused like any damaged file, before the challenge.
TEST_F(FirmwareUpdateTest, FileWithoutDataRecordIsRefusedBeforeTheChallenge) {
    UpdateRig rig;
    rig.attachAndIdentify();
    // Header, erase line, a blank line and the end record: the file has no data record at all.
    rig.files.path = sfw("@0A01SVA-1509\r\n$0000\r\n\r\n:00000001FF\r\n");
    // The error escapes the click instead of being logged.
    EXPECT_THROW(rig.update.imgUPFClick(), FirmwareError);
    EXPECT_THAT(rig.log.lines, ElementsAre("Boot Version:V1.3"));
    // Only the boot query went out: no challenge, no erase and no closing.
    EXPECT_THAT(commandsOf(rig.adapter), ElementsAre(kBootQuery));
}

// --- frames, masking and random fill --------------------------------------

TEST_F(FirmwareUpdateTest, BootQueryAndClosingFramesAndTheBootPause) {
    UpdateRig rig;
    rig.attachAndIdentify();
    rig.update.imgUPFClick();  // cancelled: boot query, then closing

    const std::vector<sim::SimEvent>& events = rig.adapter.events();
    // The first three events must be the boot query, a pause and the boot loader's reply, in that
    // order.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].kind, sim::SimEvent::Kind::Request);
    // The boot query begins 4, its command, then 4, which matches the length of the ASCII text
    // BOOT that follows.
    EXPECT_THAT(std::vector<std::uint8_t>(events[0].report.begin(), events[0].report.begin() + 7),
                ElementsAre(4, kBootQuery, 4, 'B', 'O', 'O', 'T'));
    EXPECT_EQ(events[1].kind, sim::SimEvent::Kind::Pause);
    // The command waits 5 ms between sending the boot query and reading its reply.
    EXPECT_EQ(events[1].pause, std::chrono::milliseconds(5));
    EXPECT_EQ(events[2].kind, sim::SimEvent::Kind::Reply);

    const std::vector<link::Report> closings = requestsWith(rig.adapter, kCloseUpdate);
    ASSERT_EQ(closings.size(), 1u);
    std::vector<std::uint8_t> closing(closings[0].begin(), closings[0].begin() + 25);
    // The closing carries END, then zero padding up to 25 bytes, with 22 as its third byte, the
    // same count firmware-line requests carry.
    std::vector<std::uint8_t> expected = {4, kCloseUpdate, 22, 'E', 'N', 'D'};
    expected.resize(25, 0);
    EXPECT_EQ(closing, expected);
    // 10 and 1 match the 0A01 after '@' in the headers used here. Those headers pass the model
    // check, while a sim model of {10, 2} gives Error 1030.
    EXPECT_THAT(rig.update.bootModel(), ElementsAre(10, 1));
}

TEST_F(FirmwareUpdateTest, RequestsAreMaskedWithTheChallengeAndFilledWithRandomBytes) {
    // countingRandomBytes(100) makes the random source return 100, 101, 102 and so on, so each
    // random byte's place in the stream is known.
    UpdateRig rig({}, countingRandomBytes(100));
    rig.attachAndIdentify();
    rig.files.path = sfw(kFirmware);
    rig.update.imgUPFClick();
    ASSERT_EQ(rig.log.lines.back(), "Success Update!");

    // The mask: the challenge sent XOR the boot loader's answer.
    const std::vector<link::Report> challenges = requestsWith(rig.adapter, kChallenge);
    ASSERT_EQ(challenges.size(), 1u);
    std::vector<std::uint8_t> expectedChallenge;
    // The first 22 random bytes, 100 to 121, form the challenge payload.
    for (int value = 100; value < 122; ++value) {
        expectedChallenge.push_back(static_cast<std::uint8_t>(value));
    }
    EXPECT_EQ(payloadOf(challenges[0]), expectedChallenge);
    // The boot loader's answer: the first reply after the challenge request.
    std::optional<link::Report> challengeReply;
    bool challengeSent = false;
    // Tracks whether the latest request was the challenge, so the first reply after it is taken as
    // the answer.
    for (const sim::SimEvent& event : rig.adapter.events()) {
        if (event.kind == sim::SimEvent::Kind::Request) {
            challengeSent = event.report[link::block_request::kCommand] == kChallenge;
        } else if (event.kind == sim::SimEvent::Kind::Reply && challengeSent) {
            challengeReply = event.report;
            break;
        }
    }
    ASSERT_TRUE(challengeReply.has_value());
    UpdateMask mask{};
    for (std::size_t index = 0; index < mask.size(); ++index) {
        // The answer's payload starts at byte 5 of the reply report.
        mask[index] = static_cast<std::uint8_t>(expectedChallenge[index] ^ (*challengeReply)[5 + index]);
    }
    EXPECT_EQ(rig.update.updateMask(), mask);

    std::vector<std::vector<std::uint8_t>> unmasked;
    for (const link::Report& request : requestsWith(rig.adapter, kFirmwareLine)) {
        // Every firmware-line request carries 22 payload bytes, whatever the length of the record.
        EXPECT_EQ(request[link::short_request::kCount], 22);
        std::vector<std::uint8_t> payload = payloadOf(request);
        for (std::size_t index = 0; index < payload.size(); ++index) {
            // XOR with the same mask restores the plain payload.
            payload[index] ^= mask[index];
        }
        unmasked.push_back(payload);
    }
    const auto counting = [](int from, int to) {
        std::vector<std::uint8_t> bytes;
        for (int value = from; value <= to; ++value) {
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        return bytes;
    };
    const auto join = [](std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Random bytes continue from where the previous request stopped: 122 to 140, 141 to 159, then
    // 160, then 161 to 173.
    ASSERT_EQ(unmasked.size(), 4u);
    // Erase: marker, arguments, 19 random bytes.
    EXPECT_EQ(unmasked[0], join({0x0A, 0x00, 0x00}, counting(122, 140)));
    EXPECT_EQ(unmasked[1], join({0x0A, 0x04, 0x00}, counting(141, 159)));
    // LL 16: the data fill the request; the checksum's place gets one random byte.
    EXPECT_EQ(unmasked[2], join(join({0x3A, 0x10, 0x00, 0x00, 0x00}, counting(0x40, 0x4F)), {160}));
    // LL 4: bytes 9 to 21 are random.
    EXPECT_EQ(unmasked[3], join({0x3A, 0x04, 0x00, 0x10, 0x00, 0x80, 0x81, 0x82, 0x83}, counting(161, 173)));
}

// Over 200000 draws, each of the 255 allowed values is expected about 784 times. A value never
// seen is therefore taken as never drawn, and 255 must not appear at all.
TEST(StandardRandomBytes, CoverZeroTo254AndNever255) {
    const RandomByteSource random = standardRandomBytes();
    std::vector<int> seen(256, 0);
    for (int draw = 0; draw < 200000; ++draw) {
        ++seen[random()];
    }
    EXPECT_EQ(seen[255], 0);
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[254], 0);
    // Counts the values 0 to 254 that never came up; there must be none.
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 255, 0), 0);
}

// --- write error detail and progress -------------------------------------

TEST_F(FirmwareUpdateTest, WriteErrorNamesTheReplyAndTheLine) {
    std::string plaintext = "@0A01SVA-1509\r\n";
    for (int line = 1; line < 57; ++line) {
        plaintext += dataRecord(static_cast<std::uint16_t>(line * 16), 8) + "\r\n";
    }
    plaintext += dataRecordWithChecksum(0x0400, 0x3B) + "\r\n";  // line 57
    sim::SimState simState;
    // WrongReply answers one more than the checksum, here 0x3C, which the log prints in lower-case
    // hex.
    simState.faults.push_back({kFirmwareLine, 57, sim::FaultKind::WrongReply});  // answers 0x3C
    UpdateRig rig(simState);
    rig.attachAndIdentify();
    rig.files.path = sfw(plaintext);
    rig.update.imgUPFClick();

    EXPECT_THAT(rig.log.lines, ElementsAre("Boot Version:V1.3", "96%", "Error Update-02 Write error.",
                                           "-->0x3c at 57 line", "Error Update,please check connect."));
    EXPECT_EQ(rig.adapter.state().firmware.records.size(), 57u);
}

TEST_F(FirmwareUpdateTest, ProgressOfTwoHundredLinesIsRepaintedOnlyWhenItChanges) {
    std::string plaintext = "@0A01SVA-1509\r\n$0000\r\n";
    for (int line = 2; line < 199; ++line) {
        plaintext += line % 3 == 0 ? std::string("\r\n") : dataRecord(static_cast<std::uint16_t>(line * 16), 16) + "\r\n";
    }
    plaintext += ":00000001FF";  // line 199, no final break
    UpdateRig rig;
    rig.attachAndIdentify();
    rig.files.path = sfw(plaintext);
    rig.update.imgUPFClick();

    // history records "+" for each line added, "-" for the progress line removed and "repaint" for
    // each redraw; the first "-" removes the Update message.
    std::vector<std::string> expected = {"+Boot Version:V1.3", "+Update....Don't Remove device!", "repaint"};
    // k*100/200 gives each value from 0 to 99 twice, yet each value is added and repainted only
    // once.
    for (int percent = 0; percent < 100; ++percent) {
        const std::string shown = std::to_string(percent) + "%";
        expected.insert(expected.end(), {"-", "+" + shown, "repaint"});
    }
    expected.push_back("+Success Update!");
    EXPECT_EQ(rig.log.history, expected);
}

// --- model, name and confirmation ----------------------------------------

struct NameCase {
    const char* name;
    // 3 and 4 are families the poll knows, so no confirmation is asked in any of these cases.
    std::uint8_t familyByte;
    const char* servoName;
    // The file's first line: '@', the model 0A01, then the module name.
    const char* header;
    const char* outcome;  // last log line
};

TEST_F(FirmwareUpdateTest, ModuleNameIsComparedWithoutBlanksIgnoringCase) {
    // Names match once blanks are removed on both sides and case is ignored. A prefix, a different
    // one-letter name or an empty servo name does not match.
    const std::vector<NameCase> cases = {
        {"same name", 3, "SVA-1509", "@0A01SVA-1509", "Success Update!"},
        {"blanks and case", 3, "SV 12", "@0A01sv12", "Success Update!"},
        {"blanks in the header", 3, "SV12", "@0A01s V 1 2", "Success Update!"},
        {"other letter case", 3, "sva-1509", "@0A01SVA-1509", "Success Update!"},
        {"different name", 3, "SVA-1509", "@0A01SVA-1508", "Error 1031:Firmware is incorrect."},
        {"name is a prefix", 3, "SVA-1509", "@0A01SVA-150", "Error 1031:Firmware is incorrect."},
        {"known family, one-letter name", 3, "A", "@0A01B", "Error 1031:Firmware is incorrect."},
        {"known family, empty name", 3, "", "@0A01SVA", "Error 1031:Firmware is incorrect."},
        {"family B is compared too", 4, "SVB-7", "@0A01svb-7", "Success Update!"},
    };
    for (const NameCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        sim::SimState simState;
        simState.servo.familyByte = testCase.familyByte;
        UpdateRig::setServoName(simState, testCase.servoName);
        UpdateRig rig(simState);
        rig.attachAndIdentify();
        // Every case's file has the header, an erase line and one record of a single byte.
        rig.files.path = sfw(std::string(testCase.header) + "\r\n$0000\r\n" + dataRecord(0, 1));
        rig.update.imgUPFClick();
        EXPECT_EQ(rig.log.lines.back(), testCase.outcome);
        // A known family never raises the Form2 question, whatever the outcome.
        EXPECT_THAT(rig.form2.questions, IsEmpty());
    }
}

TEST_F(FirmwareUpdateTest, ModelMismatchIsReportedBeforeTheNameIsLookedAt) {
    sim::SimState simState;
    simState.bootloader.model = {10, 2};
    UpdateRig rig(simState);
    rig.attachAndIdentify();
    // The name OTHER would fail as well, but the model error comes first, and no firmware line is
    // sent.
    rig.files.path = sfw("@0A01OTHER\r\n$0000\r\n" + dataRecord(0, 1));
    rig.update.imgUPFClick();
    EXPECT_EQ(rig.log.lines.back(), "Error 1030:Firmware is incorrect.");
    EXPECT_THAT(requestsWith(rig.adapter, kFirmwareLine), IsEmpty());
}

TEST_F(FirmwareUpdateTest, UnknownServoAsksForm2AndYesStartsTheTransfer) {
    sim::SimState simState;
    simState.servo.familyByte = 9;  // no family the poll knows: no name either
    UpdateRig rig(simState);
    rig.attachAndIdentify();
    // Yes lets the transfer go ahead without any name to compare.
    rig.form2.answer = true;
    rig.files.path = sfw(kFirmware);
    rig.update.imgUPFClick();

    // The question names the module taken from the file's header.
    EXPECT_THAT(rig.form2.questions,
                ElementsAre("Unable to determine the current module model.The firmware you currently select is "
                            "suitable for module [ SVA-1509 ].If you select an inappropriate firmware to update to "
                            "the current module, it may cause damage.Please select YES to update, else please "
                            "choose No."));
    EXPECT_EQ(rig.log.lines.back(), "Success Update!");
    EXPECT_EQ(rig.adapter.state().firmware.records.size(), 2u);
}

// --- the adapter that needs its configuration byte switched ----------------

struct SwitchCase {
    const char* name;
    const char* productName;
    bool identifyFirst;                 // a poll found the servo before UPF
    std::optional<std::string> plaintext;
    std::vector<std::string> lines;
    std::vector<std::uint8_t> configValues;  // the 144 requests, in order
    // The sim adapter's configuration byte once the command has ended.
    std::uint8_t configAfter;
    std::vector<sim::Fault> faults = {};
};

TEST_F(FirmwareUpdateTest, AdapterOneTwoIsSwitchedReadAndSwitchedBackAfterSuccessOnly) {
    // Product names "USB Servo Adapter V1.2" and "1.2" are switched; a V1.3 adapter is not. When
    // UPF must read the servo itself, it first writes 0. Only a successful update writes 14 back.
    // Cases with no 144 request end at 14 as well.
    const std::vector<SwitchCase> cases = {
        {"1.2 adapter, success", "USB Servo Adapter V1.2", false, kFirmware,
         {"Success read parameter!", "Boot Version:V1.3", "83%", "Success Update!"}, {0, 14}, 14},
        {"1.2 adapter, cancelled", "USB Servo Adapter V1.2", false, std::nullopt,
         {"Success read parameter!", "Boot Version:V1.3", "Error Update,please check connect."}, {0}, 0},
        {"1.2 adapter, write refused", "USB Servo Adapter V1.2", false, "@0A01SVA-1509\r\n:0100000000FF\r\n",
         {"Success read parameter!", "Boot Version:V1.3", "0%", "Error Update-02 Write error.", "-->0x00 at 1 line",
          "Error Update,please check connect."},
         {0}, 0, {{kFirmwareLine, 1, sim::FaultKind::Ack0}}},
        {"1.2 adapter, servo already identified", "1.2", true, kFirmware,
         {"Boot Version:V1.3", "83%", "Success Update!"}, {}, 14},
        {"other adapter", "USB Servo Adapter V1.3", false, kFirmware,
         {"Boot Version:V1.3", "83%", "Success Update!"}, {}, 14},
    };
    for (const SwitchCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        sim::SimState simState;
        simState.adapter.productName = testCase.productName;
        simState.faults = testCase.faults;
        UpdateRig rig(simState);
        // Without identifyFirst, no servo is known when UPF starts, so the command reads it
        // itself, and this is what brings on the switch.
        rig.attach();
        if (testCase.identifyFirst) {
            rig.poll();
        }
        // Clears what attaching and polling recorded, so the requests and the log hold the
        // command's own alone.
        rig.forgetRecords();
        if (testCase.plaintext) {
            rig.files.path = sfw(*testCase.plaintext);
        }
        rig.update.imgUPFClick();

        EXPECT_EQ(rig.log.lines, testCase.lines);
        std::vector<std::uint8_t> configValues;
        for (const link::Report& request : requestsWith(rig.adapter, kConfigByte)) {
            // Byte 2 of a 144 request is the value written to the configuration byte.
            configValues.push_back(request[2]);
        }
        EXPECT_EQ(configValues, testCase.configValues);
        EXPECT_EQ(rig.adapter.state().adapter.configByte, testCase.configAfter);
        if (!testCase.configValues.empty()) {
            // Switch first, then READ's identify.
            EXPECT_EQ(commandsOf(rig.adapter)[0], kConfigByte);
            // 138 is READ's identify request, sent right after the switch to 0.
            EXPECT_EQ(commandsOf(rig.adapter)[1], 138);
        }
        if (testCase.configValues.size() == 2) {
            const std::vector<std::uint8_t> commands = commandsOf(rig.adapter);
            // On success, the switch back to 14 comes just before the closing.
            EXPECT_THAT(std::vector<std::uint8_t>(commands.end() - 2, commands.end()),
                        ElementsAre(kConfigByte, kCloseUpdate));
        }
    }
}

TEST_F(FirmwareUpdateTest, UnknownServoOnOneTwoAdapterIsReadThenConfirmed) {
    sim::SimState simState;
    simState.adapter.productName = "Adapter 1.2";
    simState.servo.familyByte = 9;
    UpdateRig rig(simState);
    rig.attach();
    rig.forgetRecords();
    rig.files.path = sfw(kFirmware);
    rig.update.imgUPFClick();
    // The read cannot identify the family-9 servo and logs Error 02. The update still goes on
    // after one Form2 question and ends with the byte back at 14.
    EXPECT_THAT(rig.log.lines, ElementsAre("Error 02:Please check connect of module!", "Boot Version:V1.3", "83%",
                                           "Success Update!"));
    EXPECT_EQ(rig.form2.questions.size(), 1u);
    EXPECT_EQ(rig.adapter.state().adapter.configByte, 14);
}

TEST_F(FirmwareUpdateTest, SwitchBackWithoutAnAdapterDoesNothing) {
    sim::SimState simState;
    simState.adapter.productName = "Adapter 1.2";
    UpdateRig rig(simState);
    rig.attach();
    rig.forgetRecords();
    rig.files.path = sfw("@0A01SVA-1509\r\n" + dataRecord(0, 1));
    // The adapter is unplugged while the dialog is open, after the switch to 0 has already been
    // made.
    rig.files.whileOpen = [&rig] {
        rig.controller.unplugAdapter();
        rig.controller.refresh();
    };
    rig.update.imgUPFClick();
    EXPECT_EQ(rig.state.hidDevice, nullptr);
    // The switch back needs an adapter, so the byte stays 0 and no challenge or later request is
    // sent.
    EXPECT_EQ(rig.adapter.state().adapter.configByte, 0);
    EXPECT_EQ(rig.log.lines.back(), "Error Update,please check connect.");
    // Nothing after the unplug reached the adapter.
    EXPECT_THAT(requestsWith(rig.adapter, kChallenge), IsEmpty());
}

// --- what a damaged file or a lost reply may not do ------------------------

struct DamagedCase {
    const char* name;
    std::function<std::string()> makeFile;
    std::function<void()> prepare;
    std::string message;
};

TEST_F(FirmwareUpdateTest, DamagedFileEndsTheCommandBeforeTheChallengeAndAnyErase) {
    std::string longFile = "@0A01SVA-1509\r\n$0000\r\n$0400\r\n";
    for (int line = 3; line < 299; ++line) {
        longFile += dataRecord(static_cast<std::uint16_t>(line * 16), 16, static_cast<std::uint8_t>(line)) + "\r\n";
    }
    const std::string badLast = longFile + ":0400100001020304E3\r\n";  // line 299: checksum wrong
    // Shrinks the encrypted file by the given number of bytes; 32 removes two whole 16-byte
    // blocks.
    const auto cut = [](const std::string& path, std::uintmax_t bytes) {
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
        return path;
    };
    FirmwareKey otherKey = defaultFirmwareKey();
    // Flipping the top bit of byte 0 gives a key that the load must refuse.
    otherKey[0] ^= 0x80;
    const auto none = [] {};
    // An empty message means only the prefix "firmware file <path> " is checked; these are the
    // file-level refusals that the load tests spell out in full.
    const std::vector<DamagedCase> cases = {
        {"bad line at the end of a long file", [&] { return sfw(badLast); }, none,
         "firmware line 299: record checksum 0xe3 does not match its bytes (0xe2 expected)"},
        {"record too long", [&] { return sfw(longFile + dataRecord(0, 17)); }, none,
         "firmware line 299: record longer than 16 data bytes"},
        {"cut file", [&] { return cut(sfw(longFile), 32); }, none, ""},
        {"wrong key", [&] { return sfw(longFile, otherKey); }, none, ""},
        {"missing file", [&] { return (input() / "missing.sfw").string(); }, none,
         ""},
        {"empty plaintext", [&] { return sfw(""); }, none,
         "firmware file is empty: it has no header line"},
        {"malformed key setting", [&] { return sfw(longFile); },
         [] { ps::testing::setEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY", "5c5c"); },
         "PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits; it has 4 characters"},
    };
    for (const DamagedCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UpdateRig rig;
        rig.attachAndIdentify();
        rig.tmr1.start();
        rig.files.path = testCase.makeFile();
        // Runs after the file exists. The key setting is read during the click, while sfw takes
        // its key as a parameter.
        testCase.prepare();
        std::string message = "no error";
        try {
            rig.update.imgUPFClick();
        } catch (const FirmwareError& error) {
            message = error.what();
        }
        // SetUp runs once for the whole loop, so the key setting is cleared here before the next
        // case.
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
        if (!testCase.message.empty()) {
            EXPECT_EQ(message, testCase.message);
        } else {
            EXPECT_THAT(message, ::testing::StartsWith("firmware file " + *rig.files.path + " "));
        }
        // The file is loaded after the boot query and before the challenge, so a refused file
        // sends nothing further, not even the closing.
        EXPECT_THAT(commandsOf(rig.adapter), ElementsAre(kBootQuery)) << "no challenge, erase or closing";
        EXPECT_THAT(rig.adapter.state().firmware.erased, IsEmpty());
        EXPECT_THAT(rig.log.lines, ElementsAre("Boot Version:V1.3"));
        EXPECT_FALSE(rig.tmr1.active);
        EXPECT_THAT(temp.entriesExcept({"input"}), IsEmpty());
    }
}

// A front end may run the file's load elsewhere (the window: on a thread of
// low priority). The update is the same, a damaged file's error reaches the
// caller all the same, and a runner that never ran the load cannot start a
// transfer.
TEST_F(FirmwareUpdateTest, AFileLoadRunnerChangesNothingTheAdapterSees) {
    // None keeps the default runner, OwnThread runs the load on a thread that is joined at once,
    // and NeverRuns drops the work.
    enum class Runner { None, OwnThread, NeverRuns };
    struct RunnerCase {
        const char* name;
        Runner runner;
        std::string plaintext;
        std::string message;  // empty: success
    };
    const std::string damaged = "@0A01SVA-1509\r\n:0400100001020304E3\r\n";  // checksum 0xE2
    const std::vector<RunnerCase> cases = {
        {"on the caller's thread", Runner::None, kFirmware, ""},
        {"on a thread of its own", Runner::OwnThread, kFirmware, ""},
        {"damaged, on the caller's thread", Runner::None, damaged, "firmware line 1: record checksum"},
        {"damaged, on a thread of its own", Runner::OwnThread, damaged, "firmware line 1: record checksum"},
        {"a runner that does not run the load", Runner::NeverRuns, kFirmware, "was not loaded"},
    };
    std::optional<std::vector<link::Report>> directRequests;
    for (const RunnerCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The same random seed in every case, so the requests of successful runs can be compared
        // byte for byte.
        UpdateRig rig({}, countingRandomBytes(7));
        rig.attachAndIdentify();
        rig.files.path = sfw(testCase.plaintext);
        int runs = 0;
        if (testCase.runner == Runner::OwnThread) {
            // The exception is caught on the worker thread, carried out as an exception_ptr and
            // rethrown after join. A FirmwareError thus reaches imgUPFClick's caller just as it
            // would without a runner.
            rig.update.setFileLoadRunner([&runs](const std::function<void()>& work) {
                ++runs;
                std::exception_ptr error;
                std::thread thread([&] {
                    try {
                        work();
                    } catch (...) {
                        error = std::current_exception();
                    }
                });
                thread.join();
                if (error) std::rethrow_exception(error);
            });
        } else if (testCase.runner == Runner::NeverRuns) {
            // Counts the call but never runs the work, so no file is loaded, and the command must
            // refuse with "was not loaded".
            rig.update.setFileLoadRunner([&runs](const std::function<void()>&) { ++runs; });
        }
        std::string message;
        try {
            rig.update.imgUPFClick();
        } catch (const FirmwareError& error) {
            message = error.what();
        }
        // A runner that has been set is called exactly once per click.
        EXPECT_EQ(runs, testCase.runner == Runner::None ? 0 : 1);
        if (testCase.message.empty()) {
            EXPECT_EQ(message, "");
            ASSERT_EQ(rig.log.lines.back(), "Success Update!");
            // The first successful case's requests become the reference that every later success
            // must equal.
            if (!directRequests) directRequests = rig.adapter.requests();
            EXPECT_EQ(rig.adapter.requests(), *directRequests);
        } else {
            EXPECT_THAT(message, ::testing::HasSubstr(testCase.message));
            EXPECT_THAT(commandsOf(rig.adapter), ElementsAre(kBootQuery)) << "no challenge, erase or closing";
            EXPECT_THAT(rig.log.lines, ElementsAre("Boot Version:V1.3"));
        }
    }
}

TEST_F(FirmwareUpdateTest, LostWriteReplyIsNotTakenForAZeroChecksum) {
    // Three ways a write reply can fail: no reply, an Ack0 and an error.
    for (const sim::FaultKind kind : {sim::FaultKind::NoReply, sim::FaultKind::Ack0, sim::FaultKind::Error}) {
        sim::SimState simState;
        simState.faults.push_back({kFirmwareLine, 2, kind});
        UpdateRig rig(simState);
        rig.attachAndIdentify();
        // Line 2's checksum is 0x00, the value a reply that never came leaves.
        rig.files.path = sfw("@0A01SVA-1509\r\n" + dataRecord(0, 4) + "\r\n" + dataRecordWithChecksum(0x10, 0x00) +
                             "\r\n" + dataRecord(0x20, 4) + "\r\n");
        rig.update.imgUPFClick();
        EXPECT_THAT(rig.log.lines, ElementsAre("Boot Version:V1.3", "25%", "Error Update-02 Write error.",
                                               "-->0x00 at 2 line", "Error Update,please check connect."))
            << static_cast<int>(kind);
        EXPECT_EQ(requestsWith(rig.adapter, kFirmwareLine).size(), 2u);
    }
}

// --- the demo firmware ----------------------------------------------------

#ifdef PS_DEMO_SFW
TEST_F(FirmwareUpdateTest, DemoFirmwareFlashesTheDefaultSimulatedServo) {
    // The plaintext, read independently of the code under test.
    std::ifstream stream(PS_DEMO_FIRMWARE_PLAINTEXT, std::ios::binary);
    // PS_DEMO_FIRMWARE_PLAINTEXT must name a readable file, or the test stops here.
    ASSERT_TRUE(stream.good());
    std::vector<std::array<std::uint8_t, 2>> erased;
    std::vector<sim::FirmwareRecord> records;
    std::string text;
    // Reads the two hex digits at offset as one byte; std::stoi throws if they are not hex.
    const auto byteAt = [&text](std::size_t offset) {
        return static_cast<std::uint8_t>(std::stoi(text.substr(offset, 2), nullptr, 16));
    };
    while (std::getline(stream, text)) {
        // Drops the \r that getline leaves behind from \r\n breaks.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        // rfind at position 0 tests only the start of the line; a $ line is an erase whose two
        // address bytes sit at offsets 1 and 3.
        if (text.rfind("$", 0) == 0) {
            erased.push_back({byteAt(1), byteAt(3)});
        } else if (text.rfind(":", 0) == 0 && text.substr(7, 2) == "00") {
            sim::FirmwareRecord record;
            record.address = static_cast<std::uint16_t>(byteAt(3) << 8 | byteAt(5));
            for (int index = 0; index < byteAt(1); ++index) {
                record.data.push_back(byteAt(9 + 2 * static_cast<std::size_t>(index)));
            }
            records.push_back(record);
        }
    }
    // A large file, so the comparison covers well over a hundred records.
    ASSERT_GT(records.size(), 100u);

    UpdateRig rig;  // the default simulated adapter and servo
    rig.attachAndIdentify();
    rig.files.path = PS_DEMO_SFW;
    rig.update.imgUPFClick();

    EXPECT_EQ(rig.log.lines.back(), "Success Update!");
    EXPECT_EQ(rig.adapter.state().firmware.erased, erased);
    // The sim must hold exactly the erases and records parsed from the plaintext, in file order.
    EXPECT_EQ(rig.adapter.state().firmware.records, records);
}
#endif

}  // namespace
}  // namespace ps::firmware
