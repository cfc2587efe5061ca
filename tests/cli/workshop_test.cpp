// The command line as workshops and scripts use it, on the simulator: the
// gates of the commands that write, "-" for standard input and output, exit
// statuses, verified writes, --wait, batch, --device all and the quiet and
// verbose outputs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "sim/demo_servo.h"
#include "sim/sim_setup.h"

namespace ps::cli::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Command bytes looked up in the recorded requests. A nonzero count of either one means a test's
// command reached the servo.
constexpr std::uint8_t kWriteCommand = 203;
constexpr std::uint8_t kDefaultCommand = 90;

// Copies the block byte for byte, the form the "-" tests compare stdout and stdin against.
std::string blockBytes(const params::ParamBlock& block) { return std::string(block.begin(), block.end()); }

// The block WRITE gives a FamilyA servo holding `servo` from file `file`.
params::ParamBlock writtenBlock(const params::ParamBlock& servo, const params::ParamBlock& file) {
    // The result starts from the servo's block, so bytes the editor does not collect keep the
    // servo's values. Only the fields ShowParamsFamilyA loads from the file and
    // CollectParamsFamilyA writes back are replaced.
    params::ParamBlock expected = servo;
    params::EditorState editor;
    params::ShowParamsFamilyA(editor, file.data());
    params::CollectParamsFamilyA(editor, expected.data());
    return expected;
}

// The factory block with the angle set to 77, so a completed write is visible in the saved servo
// block.
params::ParamBlock otherSettings() {
    params::ParamBlock file = sim::demoFactoryBlock();
    file[params::field::angle] = 77;
    return file;
}

// Every command that writes meets the gates the window's command meets once
// its poll has run: a servo the poll does not recognise gets nothing.
struct GateCase {
    const char* name;
    std::vector<std::string> command;
    // The family byte and version bytes the simulated servo answers the poll with.
    std::uint8_t familyByte;
    std::array<std::uint8_t, 3> versionBytes;
    // True expects exit 0 and at least one write request. False expects exit 1, no such request
    // and an unchanged servo block.
    bool written;
};

// Prints only the case name, so a failure names the case instead of dumping its fields.
void PrintTo(const GateCase& item, std::ostream* out) { *out << item.name; }

class GateTest : public CliTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, WritesOnlyWhatTheWindowWould) {
    const GateCase& gate = GetParam();
    sim::SimState initial;
    initial.servo.familyByte = gate.familyByte;
    initial.servo.versionBytes = gate.versionBytes;
    std::vector<std::string> arguments = gate.command;
    // The write cases list only the command word. The file, holding otherSettings(), is appended
    // here.
    if (arguments.front() == "write") arguments.push_back(writeBlock("file.svo", otherSettings()));
    const CliResult result = runOn(initial, arguments);
    // Either command byte counts, so one check covers write, set and default.
    const bool sent = result.requestCount(kWriteCommand) + result.requestCount(kDefaultCommand) > 0;
    EXPECT_EQ(sent, gate.written) << result.out << result.err;
    EXPECT_EQ(result.status, gate.written ? 0 : 1) << result.err;
    if (!gate.written) {
        // A refused command must leave the simulator's saved block exactly as it started.
        EXPECT_EQ(savedState().servo.block, initial.servo.block);
    }
}

// Per the table, version bytes {1, 13, 5} are refused for write and set on both families, and
// default is refused on FamilyB even with {1, 14, 5}. The last argument names each instance after
// the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Commands, GateTest,
    ::testing::Values(GateCase{"WriteFamilyA", {"write"}, 3, {1, 14, 5}, true},
                      GateCase{"WriteFamilyBUnknownVersion", {"write"}, 4, {1, 13, 5}, false},
                      GateCase{"SetFamilyA", {"set", "angle=100"}, 3, {1, 14, 5}, true},
                      GateCase{"SetFamilyB", {"set", "pwm=200"}, 4, {1, 14, 5}, true},
                      GateCase{"SetFamilyBUnknownVersion", {"set", "pwm=200"}, 4, {1, 13, 5}, false},
                      GateCase{"SetFamilyAUnknownVersion", {"set", "angle=100"}, 3, {1, 13, 5}, false},
                      GateCase{"DefaultFamilyA", {"default"}, 3, {1, 14, 5}, true},
                      GateCase{"DefaultFamilyC", {"default"}, 2, {1, 14, 5}, true},
                      GateCase{"DefaultFamilyB", {"default"}, 4, {1, 14, 5}, false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// The same servo as SetFamilyBUnknownVersion. Here the reason is checked: the error text on stderr
// and no success line on stdout.
TEST_F(CliTest, SetOnAServoThePollDoesNotKnowSaysWhy) {
    sim::SimState initial;
    initial.servo.familyByte = 4;
    initial.servo.versionBytes = {1, 13, 5};
    const CliResult result = runOn(initial, {"set", "pwm=200"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, Not(HasSubstr("Success write parameter!")));
    EXPECT_THAT(result.err, HasSubstr("WRITE failed: Error 05:Please check connect or module"));
}

TEST_F(CliTest, WriteRefusesAFileThatIsNotOneBlockBeforeAnythingIsSent) {
    // Empty, short, one byte below and one byte above the block size. Each must exit 2, name its
    // size and --force, and send no request at all.
    for (const std::size_t size : {0u, 5u, 94u, 96u}) {
        const std::string file = writeFile("odd.svo", std::string(size, '\x40'));
        const CliResult result = runOn(sim::SimState{}, {"write", file});
        EXPECT_EQ(result.status, 2) << size;
        EXPECT_THAT(result.err, HasSubstr("holds " + std::to_string(size) + " bytes, not 95")) << size;
        EXPECT_THAT(result.err, HasSubstr("--force")) << size;
        EXPECT_TRUE(result.requests.empty()) << size;
        EXPECT_EQ(savedState().servo.block, sim::demoServoBlock()) << size;
    }
}

// "-" is standard input where a file is read, standard output where one is
// written; the text then goes to stderr.
TEST_F(CliTest, DashIsStandardInputAndOutput) {
    // With "-o -" the block's raw bytes go to stdout, so the status text moves to stderr and no
    // file named "-" is created.
    const CliResult read = runOn(sim::SimState{}, {"read", "-o", "-"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, blockBytes(sim::demoServoBlock()));
    EXPECT_THAT(read.err, HasSubstr("Success read parameter!"));
    EXPECT_FALSE(std::filesystem::exists("-"));

    // "write -" takes the block from the environment's input stream in place of a file.
    std::istringstream file(blockBytes(otherSettings()));
    Environment environment;
    environment.input = &file;
    const CliResult write = runOn(sim::SimState{}, {"write", "-"}, environment);
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(savedState().servo.block, writtenBlock(sim::demoServoBlock(), otherSettings()));

    std::istringstream shown(blockBytes(sim::demoServoBlock()));
    environment.input = &shown;
    // show and sfw decrypt are run without a simulated servo state.
    const CliResult show = run({"show", "-"}, environment);
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_THAT(show.out, HasSubstr("Servo Angle: 120"));

    const std::string plaintext = demoFirmwareText();
    std::istringstream firmware(readFile(writeFirmware("demo.sfw", plaintext)));
    environment.input = &firmware;
    // The encrypted firmware comes from stdin and the plaintext goes to stdout.
    const CliResult decrypted = run({"sfw", "decrypt", "-", "-"}, environment);
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, plaintext);

    // An input of 95 * 64 + 1 bytes is refused while it is read: exit 2, and no request is sent.
    std::istringstream tooLong(std::string(95 * 64 + 1, 'x'));
    environment.input = &tooLong;
    const CliResult refused = runOn(sim::SimState{}, {"write", "-"}, environment);
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("Standard input holds more than"));
    EXPECT_TRUE(refused.requests.empty());
}

// Exit statuses: 0 for equal, 1 for different, 2 for trouble such as a missing file.
TEST_F(CliTest, DiffExitsAsDiffAndCmpDo) {
    const std::string first = writeBlock("a.svo", sim::demoServoBlock());
    params::ParamBlock changedName = sim::demoServoBlock();
    changedName[params::field::nameChars] = 'Q';  // a byte no setting shows
    const std::string second = writeBlock("b.svo", changedName);
    EXPECT_EQ(run({"diff", first, first}).status, 0);
    // A byte no setting shows still makes the files different.
    EXPECT_EQ(run({"diff", first, second}).status, 1);
    EXPECT_EQ(run({"diff", first, path("missing.svo")}).status, 2);
}

TEST_F(CliTest, VerboseShowsEveryExchangeAndQuietOnlyErrors) {
    const CliResult verbose = runOn(sim::SimState{}, {"-v", "identify"});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    // With -v, each request (">") and reply ("<") is echoed to stderr as hex bytes.
    EXPECT_THAT(verbose.err, HasSubstr("> 04 8A 00 00 04 00"));
    EXPECT_THAT(verbose.err, HasSubstr("< 04 01 00 00 00 03 01 0E 05"));

    // --quiet prints nothing on either stream when the command succeeds.
    const CliResult quiet = runOn(sim::SimState{}, {"--quiet", "write", writeBlock("f.svo", otherSettings())});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    sim::SimState failing;
    // The first WRITE request is answered with Ack0. Under --quiet only the error reaches stderr.
    failing.faults.push_back({kWriteCommand, 1, sim::FaultKind::Ack0});
    const CliResult failed = runOn(failing, {"--quiet", "write", writeBlock("f.svo", otherSettings())});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_THAT(failed.err, HasSubstr("WRITE failed"));
}

// A servo that acknowledges the write but stores another byte is caught by
// reading the block back.
TEST_F(CliTest, VerificationCatchesAServoThatStoresAnotherByte) {
    sim::SimState corrupting;
    // The servo acknowledges the first WRITE request but stores another byte at offset 0, one
    // higher than sent. So the success line still appears and only the read-back catches it.
    corrupting.faults.push_back({kWriteCommand, 1, sim::FaultKind::CorruptWrite});
    const params::ParamBlock expected = writtenBlock(sim::demoServoBlock(), otherSettings());
    // write and set share the read-back, and each ends with exit 1.
    for (const auto& command : std::vector<std::vector<std::string>>{{"write", writeBlock("f.svo", otherSettings())},
                                                                     {"set", "angle=77"}}) {
        const CliResult result = runOn(corrupting, command);
        EXPECT_EQ(result.status, 1) << command[0];
        EXPECT_THAT(result.err, HasSubstr("Verification failed: the servo holds other bytes than were written, at "
                                          "offset 0 (written 0x"))
            << command[0] << result.err;
        EXPECT_THAT(result.out, HasSubstr("Success write parameter!"));
    }
    // With --json the failure is one object: the error text with the written and read bytes,
    // verified false, and the list of differing offsets.
    const CliResult json = runOn(corrupting, {"--json", "write", writeBlock("f.svo", otherSettings())});
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_THAT(document["error"].get<std::string>(), HasSubstr("at offset 0 (written 0x3B, read 0x3C)."));
    EXPECT_EQ(document["verified"], false);
    EXPECT_EQ(document["differingOffsets"], nlohmann::json::array({0}));

    // --no-verify skips the read-back, so the same fault passes with exit 0. The servo then keeps
    // the bad byte, the expected block with offset 0 raised by one.
    const CliResult unverified = runOn(corrupting, {"--no-verify", "write", writeBlock("f.svo", otherSettings())});
    EXPECT_EQ(unverified.status, 0) << unverified.err;
    params::ParamBlock stored = expected;
    ++stored[0];
    EXPECT_EQ(savedState().servo.block, stored);
}

// A default servo whose name byte is nameMark, so outputs name the servos AVA-1509, BVA-1509 and
// CVA-1509.
sim::SimState servoOf(std::uint8_t nameMark) {
    sim::SimState state;
    state.servo.block[params::field::nameChars] = nameMark;
    return state;
}

TEST_F(CliTest, WaitTakesAnAdapterPluggedLateAndTimesOutOnNone) {
    sim::SimState late;
    late.adapter.present = false;
    // A scripted event makes the adapter present after a delay, well inside the five seconds
    // --wait=5 allows.
    late.script.push_back({150, std::nullopt, true});
    const CliResult waited = runOn(late, {"--wait=5", "identify"});
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_THAT(waited.out, HasSubstr("Servo: SVA-1509"));

    sim::SimState never;
    never.adapter.present = false;
    // With no adapter ever, --wait=0.3 must wait the full 0.3 s before failing with exit 1, and
    // must send nothing.
    const auto start = std::chrono::steady_clock::now();
    const CliResult timedOut = runOn(never, {"--wait=0.3", "identify"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(timedOut.status, 1);
    EXPECT_THAT(timedOut.err, HasSubstr("No servo appeared within 0.3 s: no programming adapter became ready."));
    EXPECT_TRUE(timedOut.requests.empty());

    sim::SimState noServo;
    noServo.servo.present = false;
    // The adapter is ready but holds no servo, which gives its own message. A non-numeric --wait
    // is a command-line error, exit 2.
    const CliResult empty = runOn(noServo, {"--wait=0.2", "read"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_THAT(empty.err, HasSubstr("is ready, but no servo it recognises is plugged into it."));
    EXPECT_EQ(runOn(noServo, {"--wait=x", "read"}).status, 2);
}

// A scripted sequence: three servos come and go, the second stores a wrong
// byte. Every servo gets a line; the failed one does not stop the batch.
sim::SimState batchSequence() {
    // No servo is present at the start. The script then brings in each servo and takes it away
    // again.
    sim::SimState state;
    state.servo.present = false;
    state.faults.push_back({kWriteCommand, 3, sim::FaultKind::CorruptWrite});  // the second servo's first chunk
    // Servo A arrives and leaves, then B, then C, so the batch meets three separate servos in this
    // order.
    for (const std::uint8_t mark : {'A', 'B', 'C'}) {
        state.script.push_back({60, servoOf(mark).servo, std::nullopt});
        sim::ServoState gone;
        gone.present = false;
        state.script.push_back({120, gone, std::nullopt});
    }
    return state;
}

// Exit 1 because one servo failed. The batch still goes on to the third servo.
TEST_F(CliTest, BatchWritesEachServoInTurnAndReportsTheFaultyOne) {
    const CliResult result = runOn(batchSequence(), {"batch", "write", writeBlock("f.svo", otherSettings())});
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<std::string> lines = result.outLines();
    std::vector<std::string> servoLines;
    for (const std::string& line : lines) {
        // Only per-servo lines contain tabs: UTC time, servo name, version and result. The summary
        // line has none.
        if (line.find('\t') != std::string::npos) servoLines.push_back(line);
    }
    ASSERT_EQ(servoLines.size(), 3u) << result.out;
    EXPECT_THAT(servoLines[0], ::testing::MatchesRegex("....-..-..T..:..:..Z\tAVA-1509\tV010E05\tdone"));
    EXPECT_THAT(servoLines[1], HasSubstr("\tBVA-1509\tV010E05\tfailed: Verification failed"));
    EXPECT_THAT(servoLines[2], HasSubstr("\tCVA-1509\tV010E05\tdone"));
    // The summary counts done, failed and skipped servos.
    EXPECT_EQ(lines.back(), "Done: 2, failed: 1, skipped: 0");

    const sim::SimState saved = savedState();
    // One block per scripted servo, in script order.
    ASSERT_EQ(saved.scriptResults.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        params::ParamBlock expected = writtenBlock(servoOf(static_cast<std::uint8_t>('A' + index)).servo.block,
                                                   otherSettings());
        // The second servo holds the fault's byte: the written block with offset 0 raised by one.
        if (index == 1) ++expected[0];
        EXPECT_EQ(saved.scriptResults[index].block, expected) << index;
    }
}

TEST_F(CliTest, BatchWritesJsonLinesAndStopsAfterCount) {
    const CliResult result =
        runOn(batchSequence(), {"--json", "batch", "--count", "1", "set", "angle=90"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = result.outLines();
    ASSERT_EQ(lines.size(), 2u) << result.out;
    const nlohmann::json servo = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(servo["type"], "servo");
    EXPECT_EQ(servo["servoName"], "AVA-1509");
    EXPECT_EQ(servo["result"], "done");
    EXPECT_EQ(servo["verified"], true);
    const nlohmann::json summary = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["done"], 1);
    EXPECT_EQ(summary["failed"], 0);
    // Only the first scripted servo was set, and its angle field is 90.
    EXPECT_EQ(savedState().scriptResults.at(0).block[params::field::angle], 90);
}

// Three adapters at once, the second refuses the write: one result each.
TEST_F(CliTest, DeviceAllRunsOnEveryAdapterAndReportsEach) {
    sim::SimSetup setup;
    // Three adapters, each with its own servo. Only the second one answers its first WRITE request
    // with Ack0.
    setup.several = true;
    setup.adapters = {servoOf('A'), servoOf('B'), servoOf('C')};
    setup.adapters[1].faults.push_back({kWriteCommand, 1, sim::FaultKind::Ack0});
    setup.adapters[1].latencyMs = 1;
    sim::saveSimSetupFile(setup, path("three.json"));
    // The setup to simulate and the file the state is saved to afterwards, shared by every run
    // below.
    const std::vector<std::string> simulate{"--simulate=" + path("three.json"), "--save-sim-state=" + path("after.json")};

    std::vector<std::string> arguments = simulate;
    for (const char* word : {"--device", "all", "--json", "write"}) arguments.push_back(word);
    arguments.push_back(writeBlock("f.svo", otherSettings()));
    const CliResult result = run(arguments);
    EXPECT_EQ(result.status, 1) << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    ASSERT_EQ(document["results"].size(), 3u);
    // Results come in setup order under these paths, and only the second one is not ok.
    const char* paths[] = {"sim:adapter1#1", "sim:adapter2#1", "sim:adapter3#1"};
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(document["results"][index]["adapter"], paths[index]);
        EXPECT_EQ(document["results"][index]["ok"], index != 1) << index;
    }
    EXPECT_EQ(document["results"][1]["error"], "WRITE failed: Error 06:Can't write parameter!");

    const sim::SimSetup saved = sim::loadSimSetupFile(path("after.json"));
    ASSERT_TRUE(saved.several);
    ASSERT_EQ(saved.adapters.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        const params::ParamBlock before = setup.adapters[index].servo.block;
        // The refused adapter keeps its starting block. The others hold what a write gives their
        // own starting blocks.
        EXPECT_EQ(saved.adapters[index].servo.block, index == 1 ? before : writtenBlock(before, otherSettings()))
            << index;
    }

    std::vector<std::string> listing = simulate;
    listing.push_back("list");
    // list prints one line per adapter.
    EXPECT_EQ(run(listing).outLines().size(), 3u);
    std::vector<std::string> text = simulate;
    for (const char* word : {"--device", "all", "identify"}) text.push_back(word);
    const CliResult identified = run(text);
    EXPECT_EQ(identified.status, 0) << identified.err;
    // Text output gives each adapter a "== path" heading, plus a path, tab, status line.
    EXPECT_THAT(identified.out, HasSubstr("== sim:adapter2#1\n"));
    EXPECT_THAT(identified.out, HasSubstr("sim:adapter3#1\tok\n"));
}

// An unknown command is still a usage error, exit 2. With --json it is reported as an object on
// stdout.
TEST_F(CliTest, UsageErrorsComeAsJsonWithJson) {
    const CliResult result = run({"--json", "frobnicate"});
    EXPECT_EQ(result.status, 2);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["exitStatus"], 2);
    EXPECT_THAT(document["error"].get<std::string>(), HasSubstr("'frobnicate' is not a program-software-cli command."));
}

// Help lists the exit statuses, the firmware key variable and the form of --wait.
TEST_F(CliTest, HelpListsTheExitStatusesAndTheFirmwareKeyVariable) {
    const CliResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("Exit status: 0 success"));
    EXPECT_THAT(help.out, HasSubstr("2 the command line or an input is wrong"));
    EXPECT_THAT(help.out, HasSubstr("PROGRAM_SOFTWARE_FIRMWARE_KEY"));
    EXPECT_THAT(help.out, HasSubstr("--wait[=SECONDS]"));
}

}  // namespace
}  // namespace ps::cli::testing
