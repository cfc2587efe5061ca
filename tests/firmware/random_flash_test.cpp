// Randomized end to end: random firmware plaintexts, encrypted with the
// project's own cipher and key, flashed through the core onto the simulated
// boot loader. What the boot loader received is compared with what an
// independent reading of the plaintext says it must receive. Damaged files
// (bad lines, cut, padded or foreign cipher files) must reach no erase and no
// write, end with an error and leave no plaintext behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cipher/txaes.h"
#include "firmware/firmware_error.h"
#include "firmware/firmware_key.h"
#include "firmware/firmware_update.h"
#include "link/report.h"
#include "scoped_temp_directory.h"
#include "sim/sim_state.h"
#include "tests/support/environment_variable.h"
#include "update_rig.h"

namespace ps::firmware {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::ScopedTempDirectory;
using testing::UpdateRig;

// The command bytes that requestsWith looks for in the command field of each recorded request. The
// valid-file test counts kFirmwareLine requests, and the damaged-file test expects none of the
// three.
constexpr std::uint8_t kChallenge = 129;
constexpr std::uint8_t kFirmwareLine = 130;
constexpr std::uint8_t kCloseUpdate = 131;

// ---- independent reading of a plaintext -------------------------------

// The text up to a zero byte, split at CR, LF and CR LF.
std::vector<std::string> splitLines(const std::string& plaintext) {
    // Everything from the first zero byte on is dropped, so the zero padding that render may
    // append never becomes a line. With no zero byte, find returns npos and the whole text is
    // kept.
    const std::string text = plaintext.substr(0, plaintext.find('\0'));
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            // CR LF counts as one break, so "a\r\nb" gives {"a","b"}. Two CRs, as in "a\r\rb",
            // give {"a","","b"}.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            current += c;
            open = true;
        }
    }
    // A last line with no break after it is still kept. A break at the very end adds no empty
    // line, and an empty text gives no lines.
    if (open) {
        lines.push_back(current);
    }
    return lines;
}

// Accepts digits in either case; returns -1 for any other character so callers can reject the
// pair.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The pair at 1-based character `position`; nothing when it is not two
// hexadecimal digits.
std::optional<std::uint8_t> pairAt(const std::string& line, std::size_t position) {
    // The pair takes zero-based characters position-1 and position, so the line needs at least
    // position+1 characters. In "$AB12", position 2 reads 'A' and 'B' and gives 0xAB.
    if (position + 1 > line.size()) return std::nullopt;
    const int high = hexDigit(line[position - 1]);
    const int low = hexDigit(line[position]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

// erased and records keep file order. lineCount counts every split line, including the header,
// blanks and comments, because the final progress step is derived from it.
struct Expectation {
    std::vector<std::array<std::uint8_t, 2>> erased;
    std::vector<sim::FirmwareRecord> records;
    std::size_t lineCount = 0;
};

// What the boot loader must receive from a valid plaintext. Fails the test
// (the generator's fault) when a line is not valid.
Expectation expectationOf(const std::string& plaintext) {
    Expectation expected;
    const std::vector<std::string> lines = splitLines(plaintext);
    expected.lineCount = lines.size();
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const std::string& line = lines[j];
        // Any line holding a '$' is read as an erase line whose two bytes sit at positions 2 and
        // 4, right after its first character.
        if (line.find('$') != std::string::npos) {
            const auto first = pairAt(line, 2);
            const auto second = pairAt(line, 4);
            EXPECT_TRUE(first && second) << "generator made a bad erase line " << j << ": " << line;
            // value_or(0) keeps the reading going after a failed expectation, so one round reports
            // every bad line it contains.
            expected.erased.push_back({first.value_or(0), second.value_or(0)});
        }
        // Only records whose type digits, zero-based characters 7 and 8, read "00" become expected
        // records. Type 01, 02 and 04 lines, comments and the header yield none.
        if (line.find(':') != std::string::npos && line.size() >= 9 && line.substr(7, 2) == "00") {
            std::vector<std::uint8_t> bytes;
            // (size-1)/2 pairs are read after the colon. ":00000001FF" has 11 characters and gives
            // 5 pairs; the same line with one trailing blank has 12 characters and still gives 5,
            // so the blank is ignored.
            for (std::size_t k = 0; k < (line.size() - 1) / 2; ++k) {
                const auto byte = pairAt(line, 2 * k + 2);
                EXPECT_TRUE(byte) << "generator made a bad data line " << j << ": " << line;
                bytes.push_back(byte.value_or(0));
            }
            // The pairs are length, two address bytes, type, the data, then the checksum, hence
            // length+5. An empty record is 5 bytes.
            const std::size_t length = bytes.at(0);
            EXPECT_EQ(bytes.size(), length + 5) << line;
            unsigned sum = 0;
            for (const std::uint8_t byte : bytes) sum += byte;
            // A correct checksum makes the low byte of the sum of all pairs, checksum included,
            // zero.
            EXPECT_EQ(sum & 0xFF, 0u) << "generator made a bad checksum: " << line;
            sim::FirmwareRecord record;
            // The address is big-endian: bytes 0x12 and 0x34 give 0x1234.
            record.address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
            record.type = bytes[3];
            // The data stops before the checksum byte.
            record.data.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(length));
            expected.records.push_back(record);
        }
    }
    return expected;
}

// ---- generator ----------------------------------------------------------

class Generator {
public:
    // A fixed seed makes every run produce the same rounds, so a failing round can be reproduced.
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // Uniform over 0 to bound-1; bound must be at least 1.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }

    // Two digits per byte, in lower case when lower is set, otherwise upper case.
    std::string hex(const std::vector<std::uint8_t>& bytes, bool lower) {
        std::string text;
        for (const std::uint8_t value : bytes) {
            char pair[3];
            std::snprintf(pair, sizeof pair, lower ? "%02x" : "%02X", value);
            text += pair;
        }
        return text;
    }

    // ":LLAAAATT<data>CC", correct checksum, letters in either case.
    std::string record(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
        // The bytes are length, high address byte, low address byte, type, then the data.
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()),
                                           static_cast<std::uint8_t>(address >> 8),
                                           static_cast<std::uint8_t>(address & 0xFF), type};
        bytes.insert(bytes.end(), data.begin(), data.end());
        unsigned sum = 0;
        for (const std::uint8_t value : bytes) sum += value;
        // Two's complement of the low byte of the sum. For an empty type 01 record at address 0
        // the sum is 1, giving 0xFF, the ":00000001FF" line used below. A sum whose low byte is 0
        // gives 0x100, which the cast turns into 00.
        bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
        // Each record picks its letter case on its own: lower case in 30 of 100 draws.
        return ":" + hex(bytes, chance(30));
    }

    std::vector<std::uint8_t> data(int length) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < length; ++i) bytes.push_back(byte());
        return bytes;
    }

    // A data record at a random address no other record of the file has
    // written (a file may write each address once).
    std::string dataRecord(int length) {
        for (;;) {
            // The upper bound keeps the whole range below 0x10000; a 16-byte record starts at
            // 0xFFF0 at most. The loop draws again until every byte of the range is still
            // unwritten.
            const int address = below(0x10000 - length + 1);
            bool free = true;
            for (int offset = 0; offset < length && free; ++offset) free = !written_[static_cast<std::size_t>(address + offset)];
            if (!free) continue;
            // The range is marked only once it is known to be free, so a rejected draw leaves no
            // marks.
            for (int offset = 0; offset < length; ++offset) written_[static_cast<std::size_t>(address + offset)] = true;
            return record(0, static_cast<std::uint16_t>(address), data(length));
        }
    }

    std::string header() {
        std::string name = "SVA-1509";
        for (char& c : name) {
            if (chance(30)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::string model = chance(50) ? "0A01" : "0a01";
        // All three forms keep the four model digits at characters 2 to 5, which the damaged-file
        // test relies on when it breaks a header pair.
        switch (below(3)) {
        case 0: return "@" + model + name;
        case 1: return "x" + model + name + "@";  // the marker anywhere
        default: return "@" + model + name + " v2@";
        }
    }

    // Lines of a valid firmware: header, then a random mix of lines with at
    // least one data record.
    std::vector<std::string> lines() {
        // The written-address map is reset per file, so addresses must differ only within one
        // file.
        written_.assign(0x10000, false);
        std::vector<std::string> result{header()};
        // 0 to 59 random lines after the header; each draw of kind from 0 to 99 picks a line type
        // by the thresholds below.
        const int count = below(60);
        for (int i = 0; i < count; ++i) {
            const int kind = below(100);
            if (kind < 12) {
                result.push_back("$" + hex({byte(), byte()}, chance(30)));
            } else if (kind < 70) {
                result.push_back(dataRecord(below(17)));
            } else if (kind < 76) {
                result.push_back(record(4, 0, {byte(), byte()}));  // extended linear address
            } else if (kind < 79) {
                result.push_back(record(2, 0, {byte(), byte()}));  // extended segment address
            } else if (kind < 84) {
                result.push_back("");
            } else if (kind < 88) {
                result.push_back("comment line 12 ab");
            } else if (kind < 92) {
                result.push_back(dataRecord(below(17)) + " ");  // one trailing blank: same bytes
            } else if (kind < 95) {
                result.push_back("$" + hex({byte(), byte()}, chance(30)) + std::string(static_cast<std::size_t>(1 + below(3)), ' '));
            } else {
                // An end record may appear mid-file; its type 01 makes it neither an erase nor a
                // data record.
                result.push_back(":00000001FF");
            }
        }
        if (chance(60)) result.push_back(":00000001FF");
        // The index runs from 1 to size, so the guaranteed data record lands after the header,
        // possibly last.
        result.insert(result.begin() + 1 + below(static_cast<int>(result.size())), dataRecord(below(17)));
        return result;
    }

    std::string render(const std::vector<std::string>& lines) {
        static const char* const breaks[] = {"\r", "\n", "\r\n"};
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += lines[i];
            // Every line but the last is followed by a CR, LF or CR LF; the last gets one in 70 of
            // 100 files.
            if (i + 1 < lines.size() || chance(70)) text += breaks[below(3)];
        }
        if (chance(25)) {
            // The zero padding sits after the text, where splitLines stops reading.
            text += std::string(static_cast<std::size_t>(1 + below(40)), '\0');  // padding
        }
        return text;
    }

    std::mt19937& engine() { return random_; }

private:
    std::mt19937 random_;
    // One flag per 16-bit address, sized 0x10000 by lines().
    std::vector<bool> written_;
};

// ---- fixture --------------------------------------------------------------

class RandomFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before each test so no value from the shell reaches the run.
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
        // Inputs live in their own subdirectory, which expectNoPlaintextLeft skips. Any other
        // entry in the temporary directory was left by the update.
        std::filesystem::create_directory(input());
    }

    std::filesystem::path input() const { return temp.path() / "input"; }

    // The plaintext file is truncated and rewritten on each call, then removed after encryption.
    // The returned path is always input/firmware.sfw.
    std::string encrypt(const std::string& plaintext, const FirmwareKey& key = defaultFirmwareKey()) {
        const std::filesystem::path plain = input() / "firmware.txt";
        const std::filesystem::path encrypted = input() / "firmware.sfw";
        {
            std::ofstream stream(plain, std::ios::binary | std::ios::trunc);
            stream.write(plaintext.data(), static_cast<std::streamsize>(plaintext.size()));
        }
        cipher::TXAes cipher;
        EXPECT_TRUE(cipher.AESEncFile(plain, encrypted, key.data()));
        std::filesystem::remove(plain);
        return encrypted.string();
    }

    // Appends count random bytes to the end of the encrypted file.
    static void appendBytes(const std::string& path, Generator& generator, int count) {
        std::ofstream stream(path, std::ios::binary | std::ios::app);
        for (int i = 0; i < count; ++i) stream.put(static_cast<char>(generator.byte()));
    }

    // Counts every recorded request, over the whole update, whose command field equals command.
    static int requestsWith(const UpdateRig& rig, std::uint8_t command) {
        int count = 0;
        for (const link::Report& request : rig.adapter.requests()) {
            count += request[link::block_request::kCommand] == command ? 1 : 0;
        }
        return count;
    }

    // Flashes `file`; the error message, or nothing when none was raised.
    static std::optional<std::string> flash(UpdateRig& rig, const std::string& file) {
        // attachAndIdentify forgets earlier records, so the adapter's requests and the log hold
        // only what the update does.
        rig.attachAndIdentify();
        // The poll timer is started so the damaged-file test can check it is no longer active
        // afterwards.
        rig.tmr1.start();
        rig.files.path = file;
        try {
            // Only FirmwareError is turned into a message; any other exception leaves the test as
            // a failure.
            rig.update.imgUPFClick();
        } catch (const FirmwareError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    void expectNoPlaintextLeft() {
        // Only the top level of the temporary directory is listed, minus the input subdirectory.
        EXPECT_THAT(temp.entriesExcept({"input"}), IsEmpty()) << "plaintext left in the temporary directory";
    }

    ScopedTempDirectory temp;
};

TEST_F(RandomFlashTest, ValidFilesReachTheBootLoaderAsTheirLinesSay) {
    // A fixed seed gives the same 300 files on every run.
    Generator generator(20261213);
    // What the rounds covered, so a generator that stopped making a kind of
    // line shows.
    std::size_t erases = 0, emptyRecords = 0, fullRecords = 0, blankEnded = 0, zeroEnded = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string plaintext = generator.render(generator.lines());
        SCOPED_TRACE("round " + std::to_string(round));
        const Expectation expected = expectationOf(plaintext);
        // Stops before encrypting a plaintext whose own reading failed, printing it for
        // inspection.
        ASSERT_FALSE(HasFailure()) << plaintext;
        erases += expected.erased.size();
        for (const sim::FirmwareRecord& record : expected.records) {
            emptyRecords += record.data.empty() ? 1 : 0;
            fullRecords += record.data.size() == 16 ? 1 : 0;
        }
        for (const std::string& line : splitLines(plaintext)) {
            // Lines longer than one character that end in a blank come from the padded data and
            // erase lines.
            blankEnded += line.size() > 1 && line.back() == ' ' ? 1 : 0;
        }
        zeroEnded += plaintext.find('\0') != std::string::npos ? 1 : 0;

        std::string file = encrypt(plaintext);
        const bool padded = generator.chance(15);
        if (padded) {
            // Whole blocks after the last needed one are not part of the file.
            appendBytes(file, generator, 16 * (1 + generator.below(3)));
        }
        UpdateRig rig;
        const std::optional<std::string> error = flash(rig, file);
        // gtest evaluates the streamed message only when the assertion fails, so *error is read
        // only when an error exists.
        ASSERT_FALSE(error) << *error << "\n" << plaintext;

        const sim::FirmwareState& received = rig.adapter.state().firmware;
        EXPECT_EQ(received.erased, expected.erased) << plaintext;
        EXPECT_EQ(received.records, expected.records) << plaintext;
        // The closing exchange must happen exactly once per successful update.
        EXPECT_EQ(received.closed, 1);
        const std::size_t count = expected.lineCount;
        ASSERT_GE(rig.log.lines.size(), 2u);
        EXPECT_EQ(rig.log.lines.back(), "Success Update!");
        // Integer percent of all but the last line. With 4 lines, (4-1)*100/4 gives "75%". Header
        // plus guaranteed data record make at least 2 lines, so the division never sees zero.
        EXPECT_EQ(rig.log.lines[rig.log.lines.size() - 2], std::to_string((count - 1) * 100 / count) + "%")
            << "the last progress step counts every line";
        // Each erase line and each type 00 record costs exactly one firmware-line request; every
        // other line costs none.
        EXPECT_EQ(requestsWith(rig, kFirmwareLine),
                  static_cast<int>(expected.erased.size() + expected.records.size()));
        expectNoPlaintextLeft();
        // Stops at the first failing round so its plaintext is the only one printed.
        if (HasFailure()) return;  // one clear case is enough
    }
    // Coverage thresholds over the 300 rounds; they fail if the generator stops producing a kind
    // of line.
    EXPECT_GT(erases, 100u);
    EXPECT_GT(emptyRecords, 20u);
    EXPECT_GT(fullRecords, 20u);
    EXPECT_GT(blankEnded, 20u);
    EXPECT_GT(zeroEnded, 20u);
}

// One damage per round, in turn, so 320 rounds give each of the eight kinds 40 times.
enum class Damage {
    BadPair,
    WrongChecksum,
    LongRecord,
    LongLine,
    LengthDisagrees,
    CutFile,
    PaddedFile,
    WrongKey,
};

// Names the damage in each round's trace.
const char* nameOf(Damage damage) {
    switch (damage) {
    case Damage::BadPair: return "bad pair";
    case Damage::WrongChecksum: return "wrong checksum";
    case Damage::LongRecord: return "record longer than 16";
    case Damage::LongLine: return "line longer than 127";
    case Damage::LengthDisagrees: return "length byte disagrees";
    case Damage::CutFile: return "cut file";
    case Damage::PaddedFile: return "padded file";
    case Damage::WrongKey: return "wrong key";
    }
    // Returned for a value that matches no listed case.
    return "?";
}

bool isDataLine(const std::string& line) {
    // 11 characters is the shortest record, an empty one with its checksum, and "00" in zero-based
    // characters 7 and 8 is the data type.
    return line.size() >= 11 && line[0] == ':' && line.substr(7, 2) == "00";
}

// Recomputes the checksum of ":<bytes>" text (the last pair is the checksum).
std::string withChecksumFixed(const std::string& line) {
    unsigned sum = 0;
    // Sums every pair except the last. For ":00000001FF" (11 characters), positions 2, 4, 6 and 8
    // are summed and 10 is skipped, giving 1, so the checksum is "FF".
    for (std::size_t position = 2; position + 3 <= line.size(); position += 2) {
        sum += *pairAt(line, position);
    }
    char pair[3];
    // The final & 0xFF turns a zero sum into "00" rather than "100".
    std::snprintf(pair, sizeof pair, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line.substr(0, line.size() - 2) + pair;
}

TEST_F(RandomFlashTest, DamagedFilesReachNoEraseAndNoWrite) {
    // A different fixed seed from the valid-file test, also reproducible.
    Generator generator(424242);
    const std::vector<Damage> damages = {Damage::BadPair,    Damage::WrongChecksum,   Damage::LongRecord,
                                         Damage::LongLine,   Damage::LengthDisagrees, Damage::CutFile,
                                         Damage::PaddedFile, Damage::WrongKey};
    for (int round = 0; round < 320; ++round) {
        const Damage damage = damages[static_cast<std::size_t>(round) % damages.size()];
        std::vector<std::string> lines = generator.lines();
        // At least one erase line and one data record before the damage, so a
        // file handled line by line would have erased and written.
        lines.insert(lines.begin() + 1, {"$0000", generator.dataRecord(8)});

        std::vector<std::size_t> dataLines;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            // Data lines ending in a blank are left out, so for the kept lines the checksum pair
            // is always the last two characters. The inserted dataRecord(8) at index 2 guarantees
            // the list is not empty.
            if (isDataLine(lines[j]) && lines[j].back() != ' ') dataLines.push_back(j);
        }
        // Picks a random index from the list of kept data lines.
        const auto someDataLine = [&] { return dataLines[static_cast<std::size_t>(generator.below(static_cast<int>(dataLines.size())))]; };
        // Returns 1 to size, so an inserted line comes after the header, possibly last.
        const auto somewhere = [&] { return 1 + static_cast<std::size_t>(generator.below(static_cast<int>(lines.size()))); };
        std::optional<std::string> badLine;  // the line the error must name
        switch (damage) {
        case Damage::BadPair: {
            // None of these characters is a hex digit, so the damaged pair always fails to read.
            static const std::string notHex = "GgZz -.x";
            const char replacement = notHex[static_cast<std::size_t>(generator.below(static_cast<int>(notHex.size())))];
            const int where = generator.below(3);
            std::size_t j = 0;
            std::size_t position = 0;  // 1-based
            if (where == 0) {
                j = 0;  // the header's model pairs
                position = 2 + static_cast<std::size_t>(generator.below(4));
            } else if (where == 1) {
                j = 1;  // the erase line
                // Index 1 is the "$0000" line inserted above; positions 2 to 5 are its four
                // digits.
                position = 2 + static_cast<std::size_t>(generator.below(4));
            } else {
                j = someDataLine();
                do {
                    // Positions 2 to size cover every character after the colon. The type digits
                    // at positions 8 and 9 are skipped, since breaking them would turn the line
                    // into another kind instead of a bad pair.
                    position = 2 + static_cast<std::size_t>(generator.below(static_cast<int>(lines[j].size()) - 1));
                } while (position == 8 || position == 9);  // the type digits decide what a line is
            }
            lines[j][position - 1] = replacement;
            // The damaged text is kept so its index can be found in the plaintext the reader will
            // see.
            badLine = lines[j];
            break;
        }
        case Damage::WrongChecksum: {
            const std::size_t j = someDataLine();
            std::string& line = lines[j];
            // The checksum is the last pair, starting at 1-based position size-1.
            const std::uint8_t checksum = *pairAt(line, line.size() - 1);
            char pair[3];
            // Adding 1 to 255 modulo 256 always changes the byte; 0xFF plus 1 gives 00.
            std::snprintf(pair, sizeof pair, "%02X", static_cast<std::uint8_t>(checksum + 1 + generator.below(255)));
            line = line.substr(0, line.size() - 2) + pair;
            badLine = line;
            break;
        }
        case Damage::LongRecord: {
            const std::size_t j = somewhere();
            // 17 to 58 data bytes, so the line is at most 11+2*58 = 127 characters. The record is
            // too long without the line being too long.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(j), generator.dataRecord(17 + generator.below(42)));
            badLine = lines[j];
            break;
        }
        case Damage::LongLine: {
            const std::size_t j = somewhere();
            std::string line = generator.dataRecord(generator.below(17));
            if (generator.chance(50)) {
                // 59 or more data bytes give at least 11+2*59 = 129 characters.
                line = generator.dataRecord(59 + generator.below(60));  // the record itself is too long
            } else {
                // A record of up to 16 bytes is at most 43 characters, so padding with blanks to
                // 128 to 187 characters is always possible.
                line += std::string(static_cast<std::size_t>(128 + generator.below(60)) - line.size(), ' ');
            }
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(j), line);
            badLine = line;
            break;
        }
        case Damage::LengthDisagrees: {
            const std::size_t j = someDataLine();
            std::string& line = lines[j];
            const int length = *pairAt(line, 2);
            if (generator.chance(50)) {
                // Another length byte, in range, over the same data.
                int other = length;
                while (other == length) other = generator.below(17);
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02X", other);
                line.replace(1, 2, pair);
            } else if (length > 0 && generator.chance(50)) {
                // Removes the first data pair, which starts at zero-based index 9, right after the
                // type digits; only possible when there is data.
                line.erase(9, 2);  // one data byte fewer
            } else {
                line.insert(9, "A5");  // one data byte more
            }
            // The checksum is recomputed so the length disagreement is the only damage.
            line = withChecksumFixed(line);
            badLine = line;
            break;
        }
        // Cut, padded and wrong-key files damage the encrypted file, not a line, so no line is
        // named and the error must name the file.
        default:
            break;
        }

        const std::string plaintext = generator.render(lines);
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + nameOf(damage));
        FirmwareKey key = defaultFirmwareKey();
        if (damage == Damage::WrongKey) {
            // XOR with 1 to 255 changes at least one bit of one of the first 16 key bytes.
            key[static_cast<std::size_t>(generator.below(16))] ^= static_cast<std::uint8_t>(1 + generator.below(255));
        }
        const std::string file = encrypt(plaintext, key);
        if (damage == Damage::CutFile) {
            const auto size = std::filesystem::file_size(file);
            // The new size is 0 to size-1. For a 32-byte file that is 0 to 31, so at least one
            // byte is always cut.
            std::filesystem::resize_file(file, size - 1 - static_cast<std::uintmax_t>(generator.below(static_cast<int>(size))));
        } else if (damage == Damage::PaddedFile) {
            // 1 to 15 extra bytes plus 0, 16 or 32 is never a whole number of 16-byte blocks,
            // unlike the accepted padding in the valid-file test.
            appendBytes(file, generator, 16 * generator.below(3) + 1 + generator.below(15));
        }

        UpdateRig rig;
        const std::optional<std::string> error = flash(rig, file);
        ASSERT_TRUE(error) << "no error raised\n" << plaintext;
        if (badLine) {
            const std::vector<std::string> parsed = splitLines(plaintext);
            std::size_t index = 0;
            while (index < parsed.size() && parsed[index] != *badLine) ++index;
            ASSERT_LT(index, parsed.size());
            EXPECT_THAT(*error, StartsWith("firmware line " + std::to_string(index) + ": ")) << *badLine;
        } else {
            // File-level errors start with the path that flash was given.
            EXPECT_THAT(*error, StartsWith("firmware file " + file + " "));
        }
        const sim::FirmwareState& received = rig.adapter.state().firmware;
        EXPECT_THAT(received.erased, IsEmpty());
        EXPECT_THAT(received.records, IsEmpty());
        EXPECT_EQ(received.closed, 0);
        EXPECT_EQ(requestsWith(rig, kFirmwareLine), 0);
        EXPECT_EQ(requestsWith(rig, kCloseUpdate), 0) << "an aborted update sends no closing exchange";
        EXPECT_EQ(requestsWith(rig, kChallenge), 0) << "the file is checked before the challenge";
        // flash started the timer, and it must not be running after the failed update.
        EXPECT_FALSE(rig.tmr1.active);
        expectNoPlaintextLeft();
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace ps::firmware
