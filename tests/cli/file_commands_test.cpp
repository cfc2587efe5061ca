// show, diff and sfw, and the usage errors of the command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/version.h"
#include "cli_fixture.h"
#include "params/param_block.h"
#include "sim/demo_servo.h"
#include "tests/support/environment_variable.h"

namespace ps::cli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace field = params::field;
namespace mode_flag = params::mode_flag;

// show decodes a block file through the editor and prints one line per setting. The second family
// prints only its own three settings.
TEST_F(CliTest, ShowPrintsTheSettingsByFamily) {
    params::ParamBlock block = sim::demoFactoryBlock();
    // This byte is both the second family's PWM power and the first family's pwm1, so both runs
    // show 39.2 %, which is 100 of 255.
    block[field::pwmPower] = 100;  // also the first family's pwm1
    // A ProPTL byte of 1 is printed as 0.1 s, since the unit is tenths of a second.
    block[field::proPtlTime] = 1;
    const std::string file = writeBlock("factory.svo", block);

    const CliResult first = run({"show", file});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.outLines(),
                ElementsAre("Servo Angle: 100", "Servo Neutral: 0", "Damping Factor: 300", "PWM Power: 39.2 %",
                            "Sensitivity: High", "PPM Range: 500~2500 us", "Soft Start: off", "Inversion: off",
                            "Narrow Band: off", "SANWA SSR: off", "Lose PPM Protection: Release",
                            "Over Load Protection: off"));

    // The PWM bar at its start position (100) still gets its value text.
    const CliResult second = run({"show", "--family", "b", writeBlock("second.svo", block)});
    EXPECT_EQ(second.status, 0) << second.err;
    // Only PWM Power, ProPTL and Inversion appear, matching the bytes interpretedBits gives for
    // the second family.
    EXPECT_THAT(second.outLines(), ElementsAre("PWM Power: 39.2 %", "ProPTL: 0.1 s", "Inversion: off"));
}

// diff prints a - and a + line for each setting that differs. It then prints one line for each
// byte that differs in bits the editor does not read, with the offset and both values in hex.
TEST_F(CliTest, DiffPrintsDifferingSettingsThenOtherBytes) {
    params::ParamBlock first = sim::demoServoBlock();
    params::ParamBlock second = first;
    second[field::angle] = 121;
    // Clears overload protection and, in the same byte, flips the companion bit that is never
    // read. The flags byte therefore also shows up as a raw byte line.
    second[field::modeFlags] =
        static_cast<std::uint8_t>((second[field::modeFlags] & ~mode_flag::overloadProtect) ^ mode_flag::invertCompanion);
    second[field::nameChars] = 'X';
    const CliResult result = run({"diff", writeBlock("a.svo", first), writeBlock("b.svo", second)});
    // Exit status 1 means the files differ, not an error.
    EXPECT_EQ(result.status, 1) << result.err;  // as diff and cmp: the files differ
    // The level lines appear only with a minus sign, because the levels are shown only while
    // overload protection is on, which holds in the first block alone.
    EXPECT_THAT(result.outLines(),
                ElementsAre("-Servo Angle: 120", "+Servo Angle: 121", "-Over Load Protection: on",
                            "+Over Load Protection: off", "-Level 1: 1.4 S 60.0 %", "-Level 2: 5.0 S 40.0 %",
                            "-Level 3: 10.4 S 29.0 %", "offset 37: 0xD3 -> 0x52", "offset 64: 0x53 -> 0x58"));
}

// Equal files exit 0, and the JSON form reports identical as true with empty settings and bytes
// lists.
TEST_F(CliTest, DiffOfEqualFilesPrintsNothing) {
    const std::string file = writeBlock("a.svo", sim::demoServoBlock());
    const CliResult result = run({"--json", "diff", file, file});
    EXPECT_EQ(result.status, 0);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["identical"], true);
    EXPECT_TRUE(document["settings"].empty());
    EXPECT_TRUE(document["bytes"].empty());
}

// The .sfw file is made with the cipher directly under the default firmware key. Decrypt is
// therefore checked against separate encryption, and encrypt against separate decryption.
TEST_F(CliTest, SfwDecryptAndEncryptUseTheFirmwareKey) {
    const std::string plaintext = demoFirmwareText();
    const CliResult decrypted = run({"sfw", "decrypt", writeFirmware("demo.sfw", plaintext), path("demo.txt")});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(readFile(path("demo.txt")), plaintext);

    const std::string plainFile = writeFile("plain.txt", plaintext);
    // The input is made owner-read-only to show that encrypt needs no write access to it.
    std::filesystem::permissions(plainFile, std::filesystem::perms::owner_read);  // read-only works too
    const CliResult encrypted = run({"sfw", "encrypt", plainFile, path("again.sfw")});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // Checked with the cipher component itself, not with the command.
    cipher::TXAes cipher;
    const firmware::FirmwareKey key = firmware::defaultFirmwareKey();
    EXPECT_EQ(cipher.AESDecFile(path("again.sfw"), path("check.txt"), key.data()), cipher::kDecFileOk);
    EXPECT_EQ(readFile(path("check.txt")), plaintext);
}

// A file under another key, a truncated file and a plain text file each fail with status 2, and
// the decryption result appears in the message. The existing out.txt keeps its content, and no
// file starting with ".out.txt" is left in the directory.
TEST_F(CliTest, SfwDecryptFailureLeavesNoOutput) {
    const std::string whole = readFile(writeFirmware("whole.sfw", demoFirmwareText()));
    // Cutting 5 bytes off the end gives a different result code from a wrong key or a file that is
    // not firmware.
    const std::vector<std::pair<std::string, std::string>> cases{
        {writeFirmware("otherkey.sfw", demoFirmwareText(), 0x11), "(decryption result -1)"},
        {writeFile("cut.sfw", whole.substr(0, whole.size() - 5)), "(decryption result -2)"},
        {writeFile("plain.sfw", "not a firmware file at all"), "(decryption result -1)"},
    };
    writeFile("out.txt", "kept");
    for (const auto& [file, message] : cases) {
        const CliResult result = run({"sfw", "decrypt", file, path("out.txt")});
        EXPECT_EQ(result.status, 2) << file << ": a damaged or foreign file is bad input";
        EXPECT_THAT(result.err, HasSubstr(message)) << file;
        EXPECT_THAT(result.err, HasSubstr("was not written")) << file;
        EXPECT_EQ(readFile(path("out.txt")), "kept") << file;
    }
    // path("") is the fixture's own directory.
    for (const auto& entry : std::filesystem::directory_iterator(path(""))) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".out.txt")) << entry.path();
    }
}

// The plaintext goes only into a new file of the user's own: an existing
// name is refused and never followed, and the file is private.
TEST_F(CliTest, SfwDecryptWritesOnlyANewPrivateFile) {
    // decrypt only ever creates a new file. The first run makes new.txt, readable and writable by
    // its owner only. After that, an existing file, the file just written, a link to nowhere and a
    // link to an existing file are each refused with "already exists".
    const std::string firmware = writeFirmware("demo.sfw", demoFirmwareText());
    const CliResult decrypted = run({"sfw", "decrypt", firmware, path("new.txt")});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    writeFile("existing.txt", "kept");
    std::vector<const char*> outputs = {"existing.txt", "new.txt"};
#ifndef _WIN32
    // (Windows has no such permission bits, and symbolic links only for
    // administrators.)
    EXPECT_EQ(std::filesystem::status(path("new.txt")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A dangling link must not be followed, or decrypt would create target.txt; the check at the
    // end shows it did not.
    std::filesystem::create_symlink(path("target.txt"), path("dangling.txt"));
    std::filesystem::create_symlink(path("existing.txt"), path("link.txt"));
    outputs.insert(outputs.end(), {"dangling.txt", "link.txt"});
#endif
    for (const char* output : outputs) {
        const CliResult result = run({"sfw", "decrypt", firmware, path(output)});
        EXPECT_EQ(result.status, 2) << output;
        EXPECT_THAT(result.err, HasSubstr("already exists")) << output;
    }
    EXPECT_EQ(readFile(path("existing.txt")), "kept");
    EXPECT_FALSE(std::filesystem::exists(path("target.txt")));
}

#ifndef _WIN32  // no FIFOs, sockets or device files to make on Windows
// A FIFO (or any file that is not regular) where a file is needed is bad
// input, refused before anything is sent or waited on.
TEST_F(CliTest, NonRegularInputFilesAreRefusedBeforeAnythingIsSent) {
    // Opening a FIFO for reading blocks until a writer appears, so each command must refuse it by
    // its file type. Each fails with status 2, names the FIFO, and sends no request to the
    // simulator.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::string fifo = path("pipe");
    const std::string block = writeBlock("a.svo", sim::demoServoBlock());
    const std::vector<std::vector<std::string>> commands = {
        {"flash", fifo}, {"write", fifo}, {"show", fifo}, {"diff", block, fifo},
        {"sfw", "decrypt", fifo, path("out.txt")}, {"sfw", "encrypt", fifo, path("out.sfw")},
    };
    for (const std::vector<std::string>& command : commands) {
        // runOn records the simulator's requests, so an empty list shows nothing reached the
        // adapter.
        const CliResult result = runOn(sim::SimState{}, command);
        EXPECT_EQ(result.status, 2) << command.front();
        EXPECT_THAT(result.err, HasSubstr("Cannot open file " + fifo + ": it is a FIFO, not a regular file."))
            << command.front();
        EXPECT_TRUE(result.requests.empty()) << command.front();
    }
    // The refused decrypt did not create its output file.
    EXPECT_FALSE(std::filesystem::exists(path("out.txt")));
}
#endif

// A firmware key taken from the environment must be 32 hex digits; anything else gives status 2
// and no output. The variable is unset right after the run so later tests use the built-in key.
TEST_F(CliTest, MalformedKeySettingIsBadInput) {
    ps::testing::setEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY", "not a key");
    const CliResult result = run({"sfw", "decrypt", writeFirmware("demo.sfw", demoFirmwareText()), path("out.txt")});
    ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits"));
    EXPECT_FALSE(std::filesystem::exists(path("out.txt")));
}

// One usage-error case: its name, the arguments given, and text that stderr must contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

void PrintTo(const UsageCase& item, std::ostream* out) { *out << item.name; }

class UsageErrorTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// Every usage error exits with status 2, prints nothing on stdout, and says on stderr what to do.
TEST_P(UsageErrorTest, ExitsTwoSayingWhatToDo) {
    const UsageCase& usage = GetParam();
    const CliResult result = run(usage.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(usage.message));
}

// Covers unknown commands and options, missing arguments, a state file given after a plain
// --simulate, an unknown family, and missing or directory input files. It also covers
// --save-sim-state without --simulate and a state file that cannot be loaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{"UnknownCommand", {"--simulate", "frobnicate"}, "'frobnicate' is not a program-software-cli command.\nSee 'program-software-cli --help'."},
        UsageCase{"NoCommand", {}, "A command is required"},
        UsageCase{"StateFileAfterAPlainSimulate", {"--simulate", "state.json", "read"},
                  "A simulator state is given as --simulate=state.json."},
        UsageCase{"MissingArgument", {"write"}, "See 'program-software-cli write --help'."},
        UsageCase{"UnknownOption", {"read", "--fast"}, "See 'program-software-cli read --help'."},
        UsageCase{"NoSfwCommand", {"sfw"}, "See 'program-software-cli sfw --help'."},
        UsageCase{"WrongFamily", {"show", "x.svo", "--family", "C"}, "--family"},
        UsageCase{"MissingSvo", {"--simulate", "write", "/nonexistent/x.svo"},
                  "Cannot open file /nonexistent/x.svo: there is no such file. Give the path of an existing *.svo file."},
        UsageCase{"MissingShowFile", {"show", "/nonexistent/x.svo"}, "Cannot open file /nonexistent/x.svo"},
        UsageCase{"MissingFirmware", {"--simulate", "flash", "/nonexistent/x.sfw"},
                  "Give the path of an existing *.sfw firmware file."},
        UsageCase{"DirectoryAsFile", {"show", "/"}, "it is a directory"},
        UsageCase{"MissingSfwInput", {"sfw", "decrypt", "/nonexistent/x.sfw", "x.txt"}, "Cannot open file"},
        UsageCase{"SaveWithoutSimulate", {"--save-sim-state=x.json", "list"}, "give --simulate as well"},
        UsageCase{"BadStateFile", {"--simulate=/nonexistent/state.json", "list"}, "--simulate alone for the demo servo"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// --help and --version are not errors: both exit 0 with text on stdout. set --help lists each
// field's range, and the version line is the program name followed by kVersion.
TEST_F(CliTest, HelpAndVersionExitZero) {
    const CliResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--simulate[=STATE.json]"));
    const CliResult setHelp = run({"set", "--help"});
    EXPECT_EQ(setHelp.status, 0);
    EXPECT_THAT(setHelp.out, HasSubstr("level1-time: seconds from 0.0 to 10.5"));
    const CliResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("program-software-cli ") + ps::kVersion + "\n");
}

}  // namespace
}  // namespace ps::cli::testing
