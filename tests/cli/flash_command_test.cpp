// The flash command on the simulated adapter and its boot loader.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli_fixture.h"
#include "sim/sim_state.h"
#include "tests/support/environment_variable.h"

namespace ps::cli::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Request code counted with requestCount to tell whether any firmware line reached the simulated
// adapter; the rejection and refusal cases require zero of them.
constexpr std::uint8_t kFirmwareLineCommand = 130;
// Request code counted to show that a failure is found before the challenge exchange starts, so
// nothing is erased or written.
constexpr std::uint8_t kChallengeCommand = 129;

// Parses the two hex digits at `position`, e.g. "$0A1F" at 1 gives 0x0A; std::stoul throws on text
// that is not hexadecimal, so this only suits well-formed plaintext.
std::uint8_t hexByte(const std::string& text, std::size_t position) {
    return static_cast<std::uint8_t>(std::stoul(text.substr(position, 2), nullptr, 16));
}

// What the boot loader must have received for a plaintext: every "$" line's
// two arguments and every data record (type 00), in file order.
sim::FirmwareState expectedFirmware(const std::string& plaintext) {
    // Starts empty and gains erases and records in the order their lines appear, matching the
    // order the boot loader receives them.
    sim::FirmwareState expected;
    std::istringstream stream(plaintext);
    for (std::string line; std::getline(stream, line);) {
        // Dropping a trailing '\r' lets CRLF and LF files give the same line text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A '$' line carries two argument bytes at offsets 1 and 3, so "$0A1F" expects the erase
        // {0x0A, 0x1F}.
        if (line.find('$') != std::string::npos) expected.erased.push_back({hexByte(line, 1), hexByte(line, 3)});
        // A ':' line is laid out as ":LLAAAATT" then data, so the record type sits at offsets 7-8;
        // only type 00 counts, and the end record ":00000001FF" is skipped.
        if (line.find(':') != std::string::npos && line.substr(7, 2) == "00") {
            sim::FirmwareRecord record;
            const std::size_t length = hexByte(line, 1);
            // The address is big-endian across offsets 3-6, e.g. ":0301A000..." gives 0x01A0.
            record.address = static_cast<std::uint16_t>(hexByte(line, 3) << 8 | hexByte(line, 5));
            record.type = 0;
            // Data bytes start at offset 9; the checksum pair after them is not part of the
            // record.
            for (std::size_t index = 0; index < length; ++index) record.data.push_back(hexByte(line, 9 + 2 * index));
            expected.records.push_back(record);
        }
    }
    // Exactly one closing exchange is expected after all lines.
    expected.closed = 1;
    return expected;
}

// Counts every getline result, including a last line with no newline.
std::size_t lineCount(const std::string& plaintext) {
    std::size_t count = 0;
    std::istringstream stream(plaintext);
    for (std::string line; std::getline(stream, line);) ++count;
    return count;
}

TEST_F(CliTest, FlashSendsEveryLineOfTheDemoFirmware) {
    const std::string plaintext = demoFirmwareText();
    const CliResult result = runOn(sim::SimState{}, {"flash", writeFirmware("demo.sfw", plaintext)});
    ASSERT_EQ(result.status, 0) << result.err;
    // Off a terminal nothing, not even progress, may go to stderr on success.
    EXPECT_EQ(result.err, "");

    const std::vector<std::string> lines = result.outLines();
    // Attachment, the poll's plug-in, the boot version, the warning, success:
    // the percentages are progress, which stdout never gets.
    ASSERT_GT(lineCount(plaintext), 100u);
    // Two attachment lines come first, which is why the plug-in line is at index 2.
    ASSERT_EQ(lines.size(), 2u + 1u + 1u + 1u + 1u);
    EXPECT_EQ(lines[2], "Servo plug-in!");
    EXPECT_EQ(lines[3], "Boot Version:V1.3");
    EXPECT_EQ(lines[4], "Update....Don't Remove device!");
    EXPECT_EQ(lines.back(), "Success Update!");

    // Compares the whole saved firmware state: every erase and data record, in order, plus the
    // single close.
    EXPECT_EQ(savedState().firmware, expectedFirmware(plaintext));
    EXPECT_EQ(savedState().adapter.configByte, 14);
}

TEST_F(CliTest, FlashOfABrokenFileErasesNothing) {
    std::string damaged = demoFirmwareText();
    // Line 10 becomes a data record with a pair that is not hexadecimal.
    std::size_t start = 0;
    // After ten newlines `start` is the first character of the text line counted as 10 from zero,
    // the one the error message is expected to name.
    for (int line = 0; line < 10; ++line) start = damaged.find('\n', start) + 1;
    // The pair at offsets 3-4 of that line becomes "zz", which hexadecimal parsing rejects.
    damaged.replace(start + 3, 2, "zz");
    // Each file is paired with the text its error must contain: a bad line, encryption with key
    // argument 0x11 instead of the default, and a ciphertext cut to 200 bytes.
    const std::vector<std::pair<std::string, std::string>> files{
        {writeFirmware("damaged.sfw", damaged), "firmware line 10"},
        {writeFirmware("otherkey.sfw", demoFirmwareText(), 0x11), "another firmware key"},
        {writeFile("cut.sfw", readFile(writeFirmware("whole.sfw", demoFirmwareText())).substr(0, 200)), "cut"},
    };
    for (const auto& [file, message] : files) {
        const CliResult result = runOn(sim::SimState{}, {"flash", file});
        // Status 2 marks bad input, as opposed to 1 for a refused update.
        EXPECT_EQ(result.status, 2) << file << ": a damaged file is bad input";
        EXPECT_THAT(result.err, HasSubstr(message)) << file;
        EXPECT_EQ(result.requestCount(kChallengeCommand), 0) << file;
        EXPECT_EQ(result.requestCount(kFirmwareLineCommand), 0) << file;
        // The saved firmware state must still equal a default one: nothing erased, no record, no
        // close.
        EXPECT_EQ(savedState().firmware, sim::FirmwareState{}) << file;
    }
}

// Found where the update loads the file: after the attachment, the poll and
// the boot query, before the challenge.
TEST_F(CliTest, FlashWithAMalformedKeySettingIsBadInputBeforeTheChallenge) {
    // Eight digits where 32 are required makes the setting malformed.
    ps::testing::setEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY", "00112233");
    const CliResult result = runOn(sim::SimState{}, {"flash", writeFirmware("demo.sfw", demoFirmwareText())});
    // Unset straight after the run, before any check, so later tests in the same process see no
    // key setting.
    ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits"));
    EXPECT_EQ(result.requestCount(kChallengeCommand), 0);
    EXPECT_EQ(result.requestCount(kFirmwareLineCommand), 0);
}

// One question scenario: `yesOption` appends --yes, `terminal` marks the input as a terminal,
// `typed` is the input text and `updated` is whether the update must go ahead.
struct QuestionCase {
    const char* name;
    bool yesOption;
    bool terminal;
    const char* typed;
    bool updated;
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const QuestionCase& item, std::ostream* out) { *out << item.name; }

class FlashQuestionTest : public CliTest, public ::testing::WithParamInterface<QuestionCase> {};

// A servo the poll does not recognise: its model cannot be determined, so
// the update asks before it sends anything.
TEST_P(FlashQuestionTest, IsAnsweredByOptionOrTerminalAndNoOtherwise) {
    const QuestionCase& question = GetParam();
    sim::SimState initial;
    initial.servo.familyByte = 5;
    std::istringstream typed(question.typed);
    Environment environment;
    environment.inputIsTerminal = question.terminal;
    environment.input = &typed;
    std::vector<std::string> arguments{"flash", writeFirmware("demo.sfw", demoFirmwareText())};
    if (question.yesOption) arguments.push_back("--yes");

    const CliResult result = runOn(initial, arguments, environment);
    // The question text reaches stderr in every case, including with --yes.
    EXPECT_THAT(result.err, HasSubstr("Unable to determine the current module model.The firmware you currently "
                                      "select is suitable for module [ SVA-1509 ]."));
    if (question.updated) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.outLines().back(), "Success Update!");
        EXPECT_EQ(savedState().firmware, expectedFirmware(demoFirmwareText()));
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.outLines().back(), "Error 1032:Firmware upgrade is terminated.");
        EXPECT_EQ(result.requestCount(kFirmwareLineCommand), 0);
        // Even when refused, one closing exchange is recorded.
        EXPECT_EQ(savedState().firmware.closed, 1);
    }
}

// " Yes\n" with a leading blank counts as yes; "y\n" off a terminal and empty input both count as
// no; the name generator needs each name to be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Answers, FlashQuestionTest,
                         ::testing::Values(QuestionCase{"YesOption", true, false, "", true},
                                           QuestionCase{"NoTerminal", false, false, "y\n", false},
                                           QuestionCase{"TerminalYes", false, true, " Yes\n", true},
                                           QuestionCase{"TerminalNo", false, true, "n\n", false},
                                           QuestionCase{"TerminalEmpty", false, true, "", false}),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, FlashOnATerminalDrawsOneProgressBarOnStderr) {
    Environment environment;
    environment.errorIsTerminal = true;
    auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
    // The shared_ptr keeps one clock across copies of the lambda; each call advances it 10 ms, so
    // the rate is finite and the time left reaches 0:00.
    environment.now = [clock] { return *clock += std::chrono::milliseconds(10); };

    const CliResult result = runOn(sim::SimState{}, {"flash", writeFirmware("demo.sfw", demoFirmwareText())},
                                   environment);
    ASSERT_EQ(result.status, 0) << result.err;
    // "\r" rewrites the bar in place; 99 % fills 29 of 30 cells.
    EXPECT_THAT(result.err, HasSubstr("\r[#############################.]  99%"));
    EXPECT_THAT(result.err, HasSubstr(" lines/s  0:00 left"));
    EXPECT_THAT(result.out, Not(HasSubstr("%")));
    EXPECT_THAT(result.out, Not(HasSubstr("\x1b")));
    EXPECT_EQ(result.outLines().back(), "Success Update!");
}

// Off a terminal no progress is shown; a dumb terminal gets plain lines;
// --quiet keeps only errors.
TEST_F(CliTest, FlashProgressFollowsTheTerminal) {
    // `progressLines` expects plain "50%" lines on stderr; `logLines` expects "Success Update!" on
    // stdout.
    struct Case {
        bool errorIsTerminal;
        bool dumbTerminal;
        bool quiet;
        bool progressLines;
        bool logLines;
    };
    // Off a terminal: logs only; dumb terminal: plain progress lines and logs; --quiet on a full
    // terminal: neither.
    for (const Case& check : {Case{false, false, false, false, true}, Case{true, true, false, true, true},
                              Case{true, false, true, false, false}}) {
        Environment environment;
        environment.errorIsTerminal = check.errorIsTerminal;
        environment.dumbTerminal = check.dumbTerminal;
        std::vector<std::string> arguments{"flash", writeFirmware("demo.sfw", demoFirmwareText())};
        if (check.quiet) arguments.push_back("--quiet");
        const CliResult result = runOn(sim::SimState{}, arguments, environment);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out, Not(HasSubstr("%")));
        EXPECT_EQ(result.err.find("\n50%\n") != std::string::npos, check.progressLines) << result.err;
        EXPECT_THAT(result.err, Not(HasSubstr("\x1b")));
        EXPECT_EQ(result.out.find("Success Update!") != std::string::npos, check.logLines) << result.out;
    }
}

}  // namespace
}  // namespace ps::cli::testing
