// Loading an encrypted firmware file: in memory only, the key setting, the
// decryption's outcomes and the files that are refused before they are read.
// No plaintext may ever reach the disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cipher/txaes.h"
#include "firmware/firmware_error.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_key.h"
#include "scoped_temp_directory.h"
#include "tests/support/environment_variable.h"

namespace ps::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::ScopedTempDirectory;

// Tests FirmwareFile::load, which decrypts an encrypted firmware file in memory with a given key,
// splits it into classified lines and sets the cipher's key length to 16. It reports every damaged
// or refused input as a FirmwareError whose message names the file and the problem. Each fixture
// test writes a plaintext into TMPDIR/input, encrypts it there with TXAes, loads it, and checks
// that nothing but "input" appears in the temporary directory. errorOf turns a thrown
// FirmwareError into its message so outcomes compare as strings. The last tests cover
// parseFirmwareKey, defaultFirmwareKey and firmwareKeySetting, which reads
// PROGRAM_SOFTWARE_FIRMWARE_KEY.
template <typename Action>
std::string errorOf(Action action) {
    try {
        action();
    } catch (const FirmwareError& error) {
        // Only FirmwareError is caught; any other exception escapes and fails the test instead of
        // being compared as a message.
        return error.what();
    }
    // The sentinel makes an expected message visibly mismatch when the action does not throw at
    // all.
    return "no error";
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    // Binary mode keeps the \r\n breaks byte for byte, since the stream does no newline
    // translation on any platform.
    std::ofstream stream(path, std::ios::binary);
    stream << content;
    // A fatal assertion in a helper only returns from the helper, so the calling test goes on
    // after a failed write.
    ASSERT_TRUE(stream.good()) << path;
}

// Five lines as the load counts them: header, erase line, two data records and the end record.
// Each record ends in its checksum, for example 0x04+0x00+0x10+0x00+0x01+0x02+0x03+0x04 = 0x1E,
// whose two's complement is 0xE2.
const std::string kPlaintext =
    "@0A01SVA-1509\r\n$0000\r\n:0400100001020304E2\r\n:10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";

// A fresh TMPDIR; input files live in its subdirectory "input", the only
// entry that may remain there.
class FirmwareLoad : public ::testing::Test {
protected:
    // Runs after temp is constructed, so input() names a subdirectory of a fresh, empty directory.
    void SetUp() override { std::filesystem::create_directory(input()); }

    std::filesystem::path input() const { return temp.path() / "input"; }

    // Encrypts `plaintext` with `key` into input/<name>.
    std::filesystem::path encrypted(const std::string& plaintext, const FirmwareKey& key,
                                    const std::string& name = "firmware.sfw") {
        // The plaintext copy sits inside input, which leftovers() ignores; tests that must not see
        // it remove it themselves.
        const std::filesystem::path plain = input() / (name + ".txt");
        const std::filesystem::path sfw = input() / name;
        writeFile(plain, plaintext);
        cipher::TXAes cipher;
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(cipher.AESEncFile(plain, sfw, key.data()));
        return sfw;
    }

    // Every entry of the temporary directory except "input"; any name listed here is a file the
    // load left behind.
    std::vector<std::string> leftovers() const { return temp.entriesExcept({"input"}); }

    ScopedTempDirectory temp;
    // One cipher is shared by all loads within a test, so a setting such as its key length
    // persists between calls.
    cipher::TXAes cipher;
};

TEST_F(FirmwareLoad, DecryptsClassifiesAndLeavesNothingBehind) {
    const FirmwareFile file = FirmwareFile::load(encrypted(kPlaintext, defaultFirmwareKey()), defaultFirmwareKey(),
                                                 cipher);
    ASSERT_EQ(file.count(), 5u);
    EXPECT_EQ(file.header().moduleName, "SVA-1509");
    EXPECT_TRUE(file.line(1).isErase);
    EXPECT_EQ(file.line(3).expectedChecksum(), 0x40);
    EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(FirmwareLoad, SetsTheKeyLengthTo16) {
    // A key length other than 16 beforehand shows that load sets the length itself rather than
    // relying on it.
    cipher.SetKeyLen(32);
    FirmwareFile::load(encrypted(kPlaintext, defaultFirmwareKey()), defaultFirmwareKey(), cipher);
    EXPECT_EQ(cipher.KeyLen(), 16);
}

// One way of spoiling the encrypted file. damage changes the file in place, and problem is the
// text expected after the path in the message.
struct DamageCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    const char* problem;
};

TEST_F(FirmwareLoad, DamagedFileIsAClearErrorAndNoPlaintextRemains) {
    // Builds a damage step that grows or shrinks the file by delta bytes; shrinking assumes the
    // file holds at least delta bytes.
    const auto resize = [](std::uintmax_t delta, bool grow) {
        return [delta, grow](const std::filesystem::path& path) {
            const std::uintmax_t size = std::filesystem::file_size(path);
            std::filesystem::resize_file(path, grow ? size + delta : size - delta);
        };
    };
    // AES works in 16-byte blocks. Removing 16 bytes therefore drops a whole block, while removing
    // 5 or adding 3 leaves a size off the block grid, and each gets its own message.
    const std::vector<DamageCase> cases = {
        {"missing", [](const std::filesystem::path& path) { std::filesystem::remove(path); },
         "cannot be opened: No such file or directory"},
#ifndef _WIN32
        // Refused before anything is read: a FIFO without a writer would
        // otherwise block the update for ever. (Windows has no FIFO files.)
        {"a FIFO",
         [](const std::filesystem::path& path) {
             std::filesystem::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "is a FIFO, not a regular file"},
#endif
        {"a directory",
         [](const std::filesystem::path& path) {
             // An empty directory now has the file's name; remove_all at the end of the loop
             // clears it before the next case reuses the name.
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         "is a directory, not a regular file"},
        {"too large", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, kMaxFirmwareFileSize + 1); },
         "is too large: 16777217 bytes, at most 16777216 are accepted"},
        {"cut by a block", resize(16, false), "is cut (it ends before its last block)"},
        {"cut inside a block", resize(5, false), "is cut or padded (its size does not match its header)"},
        {"padded", resize(3, true), "is cut or padded (its size does not match its header)"},
        {"not encrypted",
         [](const std::filesystem::path& path) { writeFile(path, kPlaintext); },
         "is not a firmware file, or was made with another firmware key"},
    };
    for (const DamageCase& testCase : cases) {
        // The plaintext twice over, written afresh each case to the same input/firmware.sfw that
        // the previous case removed.
        const std::filesystem::path sfw = encrypted(kPlaintext + kPlaintext, defaultFirmwareKey());
        // Removes the plaintext copy, so the input folder holds only the file that is about to be
        // spoiled.
        std::filesystem::remove(sfw.string() + ".txt");
        testCase.damage(sfw);
        // The message must be exactly "firmware file ", then the path, a space and the case's
        // problem.
        EXPECT_EQ(errorOf([&] { FirmwareFile::load(sfw, defaultFirmwareKey(), cipher); }),
                  "firmware file " + sfw.string() + " " + testCase.problem)
            << testCase.name;
        // Even a refused load must leave no decrypted bytes in TMPDIR.
        EXPECT_THAT(leftovers(), IsEmpty()) << testCase.name;
        // remove_all rather than remove, because the directory case left a directory at this path;
        // for the missing case it removes nothing.
        std::filesystem::remove_all(sfw);
    }
}

// The whole plaintext, and nothing else, comes out of memory: no file is
// created anywhere near the load (TMPDIR or the firmware's own folder).
TEST_F(FirmwareLoad, TheFileIsReadOnceAndNoFileIsCreated) {
    const std::filesystem::path sfw = encrypted(kPlaintext, defaultFirmwareKey());
    // With the plaintext copy gone, the listing below must show the encrypted file alone, so any
    // file written beside it is caught.
    std::filesystem::remove(sfw.string() + ".txt");
    const FirmwareFile file = FirmwareFile::load(sfw, defaultFirmwareKey(), cipher);
    EXPECT_EQ(file.count(), 5u);
    EXPECT_THAT(leftovers(), IsEmpty());
    std::vector<std::string> inputEntries;
    // directory_iterator gives no fixed order, which does not matter with a single expected entry.
    for (const auto& entry : std::filesystem::directory_iterator(input())) {
        inputEntries.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(inputEntries, ElementsAre("firmware.sfw"));
}

TEST_F(FirmwareLoad, WrongKeyIsRefusedWithoutShowingAKey) {
    FirmwareKey otherKey = defaultFirmwareKey();
    // Flipping the low bit of byte 7 gives a key that differs from the default in one bit only.
    otherKey[7] ^= 0x01;
    const std::filesystem::path sfw = encrypted(kPlaintext, otherKey);
    const std::string message = errorOf([&] { FirmwareFile::load(sfw, defaultFirmwareKey(), cipher); });
    // Same text as for an unencrypted file: the message shows neither key.
    EXPECT_EQ(message, "firmware file " + sfw.string() + " is not a firmware file, or was made with another firmware key");
    EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(FirmwareLoad, MalformedLineAfterDecryptionLeavesNothingBehind) {
    const std::filesystem::path sfw = encrypted(kPlaintext + ":0400100001020304E3\r\n", defaultFirmwareKey());
    EXPECT_EQ(errorOf([&] { FirmwareFile::load(sfw, defaultFirmwareKey(), cipher); }),
              "firmware line 5: record checksum 0xe3 does not match its bytes (0xe2 expected)");
    EXPECT_THAT(leftovers(), IsEmpty());
}

TEST(FirmwareKeySetting, ParsesThirtyTwoHexadecimalDigits) {
    // Upper- and lower-case digits are both accepted, and each pair of digits becomes one byte, in
    // order.
    EXPECT_THAT(parseFirmwareKey("000102030405060708090a0b0C0D0E0F"),
                ElementsAre(0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                            0x0E, 0x0F));
    FirmwareKey expected;
    // The default key is the same byte repeated in every position.
    expected.fill(open_values::kFirmwareKeyByte);
    EXPECT_EQ(defaultFirmwareKey(), expected);
}

TEST(FirmwareKeySetting, MalformedValueSaysSoAndNeverShowsTheValue) {
    // Lengths 0, 31 and 33 are reported with their count. A wrong character or a blank gets the
    // same message without a count, and no message contains the value.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits; it has 0 characters"},
        {"ABCDEF0123456789ABCDEF012345678", "PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits; it has 31 characters"},
        {"ABCDEF0123456789ABCDEF0123456789A", "PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits; it has 33 characters"},
        {"ABCDEF0123456789ABCDEF012345678G", "PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits; it holds another character"},
        {"ABCDEF0123456789 BCDEF0123456789", "PROGRAM_SOFTWARE_FIRMWARE_KEY must be 32 hexadecimal digits; it holds another character"},
    };
    for (const auto& [value, message] : cases) {
        // The init-capture binds a reference because a structured binding cannot be captured
        // directly by a lambda before C++20.
        EXPECT_EQ(errorOf([&value = value] { parseFirmwareKey(value); }), message) << value;
    }
}

TEST_F(FirmwareLoad, EnvironmentKeyReplacesTheDefault) {
    FirmwareKey customKey{};
    // Bytes 0xA0 to 0xAF, the same key that the hex string set below spells out.
    for (std::size_t index = 0; index < customKey.size(); ++index) {
        customKey[index] = static_cast<std::uint8_t>(0xA0 + index);
    }
    const std::filesystem::path sfw = encrypted(kPlaintext, customKey);

    // With the variable unset, firmwareKeySetting falls back to the default key.
    ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
    EXPECT_EQ(firmwareKeySetting(), defaultFirmwareKey());

    ps::testing::setEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY", "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    EXPECT_EQ(firmwareKeySetting(), customKey);
    // The file made with customKey decrypts only because the setting now yields that key.
    EXPECT_EQ(FirmwareFile::load(sfw, firmwareKeySetting(), cipher).count(), 5u);

    // Six digits: the setting must refuse them, and the message must not echo the value.
    ps::testing::setEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY", "a0a1a2");
    const std::string message = errorOf([] { firmwareKeySetting(); });
    EXPECT_THAT(message, HasSubstr("must be 32 hexadecimal digits"));
    EXPECT_THAT(message, Not(HasSubstr("a0a1a2")));
    // Cleans up, so later tests in the process see no key setting.
    ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
}

}  // namespace
}  // namespace ps::firmware
