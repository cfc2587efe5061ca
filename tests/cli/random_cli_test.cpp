// Randomized end to end through the command line on the simulator: random
// servo blocks and random configuration files. `write` must leave in the
// servo the block the editor's rules give (the servo's own block with the
// file's settings encoded into it), `read -o` must write the servo's block
// unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <random>
#include <vector>
#include <string>

#include "cli_fixture.h"
#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "params/param_block.h"

namespace ps::cli::testing {
namespace {

// `familyByte` and `versionBytes` make the simulated servo report a family; `show` decodes a block
// into editor state and `collect` encodes that state into a block.
struct FamilyCase {
    const char* name;
    std::uint8_t familyByte;
    std::array<std::uint8_t, 3> versionBytes;
    void (*show)(params::EditorState&, const std::uint8_t*);
    void (*collect)(const params::EditorState&, std::uint8_t*);
};

// Tests pick an entry with round % 2, so the families alternate.
const FamilyCase kFamilies[] = {
    {"FamilyA", 3, {1, 14, 5}, params::ShowParamsFamilyA, params::CollectParamsFamilyA},
    {"FamilyB", 4, {2, 14, 1}, params::ShowParamsFamilyB, params::CollectParamsFamilyB},
};

// Every byte is uniform over 0-255; a fixed seed makes the sequence reproducible.
params::ParamBlock randomBlock(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    params::ParamBlock block{};
    for (std::uint8_t& value : block) value = static_cast<std::uint8_t>(byte(random));
    return block;
}

TEST_F(CliTest, WriteOfRandomFilesOntoRandomServosGivesTheEditorsBlock) {
    // A fixed seed, so any failing round can be replayed.
    std::mt19937 random(5150);
    int changed = 0;
    for (int round = 0; round < 60; ++round) {
        const FamilyCase& family = kFamilies[round % 2];
        SCOPED_TRACE("round " + std::to_string(round) + " " + family.name);
        sim::SimState initial;
        initial.servo.familyByte = family.familyByte;
        initial.servo.versionBytes = family.versionBytes;
        initial.servo.block = randomBlock(random);
        const params::ParamBlock file = randomBlock(random);

        const CliResult result = runOn(initial, {"write", writeBlock("file.svo", file)});
        ASSERT_EQ(result.status, 0) << result.err << result.out;
        EXPECT_EQ(result.outLines().back(), "Success write parameter!");

        // The editor's rule: decode the file, then encode its settings over a copy of the servo's
        // own block, so bytes `collect` does not write keep the servo's values.
        params::ParamBlock expected = initial.servo.block;
        params::EditorState editor;
        family.show(editor, file.data());
        family.collect(editor, expected.data());
        EXPECT_EQ(savedState().servo.block, expected);
        // Counts rounds where the write had to change the servo, so the test cannot pass by
        // changing nothing.
        changed += expected != initial.servo.block ? 1 : 0;
        // Stops at the first failing round so one fault does not repeat through every round.
        if (HasFailure()) return;
    }
    // Requires that more than 40 of the 60 rounds actually changed the block.
    EXPECT_GT(changed, 40) << "most random files carry settings the servo does not have";
}

TEST_F(CliTest, ReadToAFileWritesTheRandomServosBlockUnchanged) {
    std::mt19937 random(8086);
    for (int round = 0; round < 40; ++round) {
        const FamilyCase& family = kFamilies[round % 2];
        SCOPED_TRACE("round " + std::to_string(round) + " " + family.name);
        sim::SimState initial;
        initial.servo.familyByte = family.familyByte;
        initial.servo.versionBytes = family.versionBytes;
        initial.servo.block = randomBlock(random);

        const CliResult result = runOn(initial, {"read", "-o", path("read.svo")});
        ASSERT_EQ(result.status, 0) << result.err << result.out;
        const params::ParamBlock& block = initial.servo.block;
        EXPECT_EQ(readFile(path("read.svo")), std::string(block.begin(), block.end()));
        // Reading must leave the servo's block as it was.
        EXPECT_EQ(savedState().servo.block, block) << "READ changes nothing in the servo";
        if (HasFailure()) return;
    }
}

// Two uppercase hex digits per byte, e.g. {0x0A, 0xFF} gives "0AFF"; the buffer holds two digits
// and the terminating NUL.
std::string hexPairs(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t value : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", value);
        text += pair;
    }
    return text;
}

// Random firmware for a servo with a random name and boot model, flashed
// with `flash`: the state saved afterwards holds exactly the erases and
// records the file's lines carry, and one closing exchange.
TEST_F(CliTest, FlashOfRandomFirmwareLeavesExactlyItsLinesInTheSavedState) {
    std::mt19937 random(31337);
    // Uniform in 0 to bound - 1; bound must be at least 1.
    const auto below = [&random](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const auto byte = [&below] { return static_cast<std::uint8_t>(below(256)); };
    // 34 characters: letters without I, O and Q, the ten digits and '-', matching below(34).
    const std::string nameCharacters = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789-";
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        sim::SimState initial;
        initial.bootloader.model = {byte(), byte()};
        std::string name;
        // Names are 2 to 8 characters long.
        const int nameLength = 2 + below(7);
        for (int i = 0; i < nameLength; ++i) name += nameCharacters[static_cast<std::size_t>(below(34))];
        // One round in three puts a blank at an index from 1 to the end, never the first
        // character.
        if (below(3) == 0) name[static_cast<std::size_t>(1 + below(nameLength - 1))] = ' ';
        auto nameField = initial.servo.block.begin() + params::field::nameChars;
        // Zeroed first so the field's unused tail stays zero after the copy.
        std::fill_n(nameField, params::field::nameLength, 0);
        std::copy(name.begin(), name.end(), nameField);

        // The header names the module without blanks, in another letter case.
        std::string moduleName;
        for (const char c : name) {
            // Blanks are dropped and each character's case is chosen at random.
            if (c != ' ') moduleName += static_cast<char>(below(2) ? std::tolower(static_cast<unsigned char>(c)) : c);
        }
        // Padded to 8 with spaces, e.g. name "AB C" can give "aBC     ".
        moduleName.resize(8, ' ');
        // Header: '@', the boot model's two bytes in hex, then the module name, e.g. model {0x12,
        // 0x34} gives "@1234aBC     ".
        std::string plaintext = "@" + hexPairs({initial.bootloader.model[0], initial.bootloader.model[1]}) + moduleName;
        sim::FirmwareState expected;
        expected.closed = 1;
        // At least one data record; every record in a 16-byte slot of its own,
        // so that no address is written twice.
        std::vector<int> slots(0x1000);
        // Slots 0 to 0xFFF are shuffled; at most 40 are used, one per line, all distinct.
        for (int slot = 0; slot < 0x1000; ++slot) slots[static_cast<std::size_t>(slot)] = slot;
        std::shuffle(slots.begin(), slots.end(), random);
        const int lines = 1 + below(40);
        for (int line = 0; line < lines; ++line) {
            plaintext += "\r\n";
            if (line > 0 && below(5) == 0) {
                const std::array<std::uint8_t, 2> arguments{byte(), byte()};
                expected.erased.push_back(arguments);
                plaintext += "$" + hexPairs({arguments[0], arguments[1]});
                continue;
            }
            sim::FirmwareRecord record;
            // Between 0 and 16 data bytes.
            for (int i = below(17); i > 0; --i) record.data.push_back(byte());
            const int slack = 16 - static_cast<int>(record.data.size());
            // The record starts inside its slot with room for its data, e.g. 5 bytes leave slack
            // 11, so it ends at slot*16+15 at most; the highest slot ends at 0xFFFF.
            record.address = static_cast<std::uint16_t>(slots[static_cast<std::size_t>(line)] * 16 + below(slack + 1));
            std::vector<std::uint8_t> bytes;
            bytes.reserve(5 + record.data.size());
            bytes.push_back(static_cast<std::uint8_t>(record.data.size()));
            bytes.push_back(static_cast<std::uint8_t>(record.address >> 8));
            bytes.push_back(static_cast<std::uint8_t>(record.address & 0xFF));
            // Length, address high and low bytes, and record type 00.
            bytes.push_back(0);
            for (const std::uint8_t value : record.data) bytes.push_back(value);
            unsigned sum = 0;
            for (const std::uint8_t value : bytes) sum += value;
            // Two's complement of the byte sum, e.g. a sum of 0xBC gives 0x44; a sum ending in
            // 0x00 gives 0x100, which the cast turns into 0.
            bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
            plaintext += ":" + hexPairs(bytes);
            expected.records.push_back(record);
        }
        // The end record adds nothing to the expected state.
        plaintext += "\r\n:00000001FF\r\n";

        const CliResult result = runOn(initial, {"flash", writeFirmware("random.sfw", plaintext)});
        ASSERT_EQ(result.status, 0) << result.err << result.out << plaintext;
        EXPECT_EQ(result.outLines().back(), "Success Update!");
        // Exact equality: no extra erase or record, and no missing one.
        EXPECT_EQ(savedState().firmware, expected) << plaintext;
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace ps::cli::testing
