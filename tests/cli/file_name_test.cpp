// File names beyond ASCII: a name given on the command line (UTF-8 text)
// names the same file on the disk, is printed back as it was given, and
// works for every kind of file the commands read and write. Run on Windows
// too, where a path is UTF-16 and a narrow string is in the ANSI code page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cipher/txaes.h"
#include "cli_fixture.h"
#include "common/path_text.h"
#include "firmware/firmware_key.h"
#include "params/param_block.h"
#include "sim/demo_servo.h"

namespace ps::cli::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string text(const std::u8string& name) { return std::string(name.begin(), name.end()); }

std::string bytesOf(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// The names of the files in `directory` as UTF-8 text, as the system lists them.
std::vector<std::string> listedNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(pathText(entry.path().filename()));
    }
    return names;
}

struct NameCase {
    std::u8string utf8;
    std::wstring utf16;  // the same name as Windows keeps it
};

const std::vector<NameCase> kNames{
    {u8"plain.svo", L"plain.svo"},
    {u8"Servo-ÄÖÜ-舵机.svo", L"Servo-\u00C4\u00D6\u00DC-\u8235\u673A.svo"},
    {u8"Prüfung ß é.json", L"Pr\u00FCfung \u00DF \u00E9.json"},
    // Beyond the Basic Multilingual Plane: a surrogate pair in UTF-16.
    {u8"Werkzeug-🛠.sfw", L"Werkzeug-\U0001F6E0.sfw"},
};

TEST_F(CliTest, TextBecomesThePathOfTheSameNameAndBack) {
    for (const NameCase& name : kNames) {
        const fs::path file = pathFromText(text(name.utf8));
#ifdef _WIN32
        EXPECT_EQ(file.native(), name.utf16) << text(name.utf8);
#else
        EXPECT_EQ(file.native(), text(name.utf8));  // POSIX: the bytes unchanged
#endif
        EXPECT_EQ(pathText(file), text(name.utf8));

        // The system lists the file under the name it was created with.
        std::ofstream(directory() / file) << "x";
        EXPECT_THAT(listedNames(directory()), ::testing::ElementsAre(text(name.utf8)));
        fs::remove(directory() / file);
    }
}

// read -o, show and write with the same non-ASCII name, and the simulator's
// state files: the file is there under its name, and the name is printed
// as it was given.
TEST_F(CliTest, ServoCommandsTakeNonAsciiFileNames) {
    const fs::path svo = directory() / u8"Servo-ÄÖÜ-舵机.svo";
    const fs::path state = directory() / u8"Zustand-ä.json";
    const fs::path saved = directory() / u8"状态.json";
    sim::saveSimStateFile(sim::SimState{}, state);

    const CliResult read = run({"--json", "--simulate=" + pathText(state), "--save-sim-state=" + pathText(saved),
                                "read", "-o", pathText(svo)});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(nlohmann::json::parse(read.out)["output"], pathText(svo));
    const params::ParamBlock demo = sim::demoServoBlock();
    EXPECT_EQ(bytesOf(svo), std::string(demo.begin(), demo.end()));
    EXPECT_THAT(listedNames(directory()),
                ::testing::UnorderedElementsAre(text(u8"Servo-ÄÖÜ-舵机.svo"), text(u8"Zustand-ä.json"),
                                                text(u8"状态.json")));
    EXPECT_EQ(sim::loadSimStateFile(saved).servo.block, demo);

    const CliResult shown = run({"show", pathText(svo)});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const CliResult plain = run({"show", writeBlock("plain.svo", demo)});
    EXPECT_THAT(shown.outLines(), Not(IsEmpty()));
    EXPECT_EQ(shown.outLines(), plain.outLines());

    sim::SimState other;
    other.servo.block[params::field::angle] = static_cast<std::uint8_t>(demo[params::field::angle] + 7);
    const CliResult written = runOn(other, {"write", pathText(svo)});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(savedState().servo.block[params::field::angle], demo[params::field::angle]);

    const CliResult missing = run({"show", pathText(directory() / u8"Fehlt-ö.svo")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("Cannot open file " + pathText(directory() / u8"Fehlt-ö.svo") +
                                       ": there is no such file."));
}

TEST_F(CliTest, SfwDecryptTakesNonAsciiFileNames) {
    const std::string plaintext = demoFirmwareText();
    const fs::path firmware = directory() / u8"Firmware-ÄÖÜ-舵机.sfw";
    const fs::path output = directory() / u8"Klartext-舵机.txt";
    cipher::TXAes cipher;
    cipher.SetKeyLen(16);
    ASSERT_TRUE(cipher.AESEncFile(writeFile("plain.txt", plaintext), firmware, firmware::defaultFirmwareKey().data()));

    const CliResult decrypted = run({"--json", "sfw", "decrypt", pathText(firmware), pathText(output)});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(nlohmann::json::parse(decrypted.out)["output"], pathText(output));
    EXPECT_EQ(bytesOf(output), plaintext);

    // Created exclusively: the same name again is refused, and named in the message.
    const CliResult again = run({"sfw", "decrypt", pathText(firmware), pathText(output)});
    EXPECT_EQ(again.status, 2);
    EXPECT_THAT(again.err, HasSubstr("The output " + pathText(output) + " already exists"));
    EXPECT_EQ(bytesOf(output), plaintext);
}

}  // namespace
}  // namespace ps::cli::testing
