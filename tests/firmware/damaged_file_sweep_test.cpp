// Damaged firmware files through the whole update on the simulated servo:
// the file cut at every offset, one bit flipped in every cipher block (eight
// positions per block), wrong keys, and damaged plaintexts. Each update must
// either stop before its first erase (nothing erased, written or closed
// after a line) or, where a flip hit only what the format cannot protect (an
// erase line's or the header's digits), write exactly the file's records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "firmware/firmware_error.h"
#include "firmware/firmware_key.h"
#include "firmware/firmware_update.h"
#include "hex_records.h"
#include "link/report.h"
#include "scoped_temp_directory.h"
#include "sfw_writer.h"
#include "sim/sim_state.h"
#include "tests/support/environment_variable.h"
#include "update_rig.h"

namespace ps::firmware {
namespace {

using ::testing::IsEmpty;
using testing::dataRecord;
using testing::intelHexRecord;
using testing::ScopedTempDirectory;
using testing::UpdateRig;

// Counting requests with this command byte tells whether the update got as far as sending firmware
// lines.
constexpr auto kFirmwareLine = static_cast<std::uint8_t>(link::Command::FirmwareLine);

const std::string kHeader = "@0A01SVA-1509\r\n";
const std::string kErases = "$0000\r\n$0400\r\n";
const std::string kRecords = dataRecord(0x0000, 16, 0x40) + "\r\n" + dataRecord(0x0010, 4, 0x80) + "\r\n" +
                             dataRecord(0x0100, 8, 0x10) + "\r\n";
const std::string kEnd = ":00000001FF\r\n";
// A good plaintext: header, two erase lines, three data records and the end record, with CRLF line
// ends. SetUp checks that it flashes three records.
const std::string kFirmware = kHeader + kErases + kRecords + kEnd;

// The order indexes counts[] in expectSafe and the printed summary: refused, stopped, flashed.
enum class Ending { Refused, StoppedBeforeErase, Flashed };

struct Outcome {
    Ending ending;
    std::string detail;
};

class DamagedFileSweep : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared so a firmware key set in the caller's environment cannot change which files
        // decrypt.
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
        std::filesystem::create_directory(temp.path() / "input");
        ASSERT_TRUE(testing::writeSfw(kFirmware, path()));
        std::ifstream stream(path(), std::ios::binary);
        // The encrypted bytes of the good file, the base every cut and flip starts from.
        original.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        UpdateRig rig;
        // Baseline run. The undamaged file must flash, and its stored records and erases become
        // what each flashed damaged file is compared with.
        ASSERT_EQ(run(rig).ending, Ending::Flashed);
        records = rig.adapter.state().firmware.records;
        erased = rig.adapter.state().firmware.erased;
        ASSERT_EQ(records.size(), 3u);
    }

    std::filesystem::path path() const { return temp.path() / "input" / "firmware.sfw"; }

    void writeFile(const std::string& bytes) {
        std::ofstream stream(path(), std::ios::binary | std::ios::trunc);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Runs UPF on the file and checks the rule every ending must keep.
    Outcome run(UpdateRig& rig) {
        // Each run prepares the rig as an update begins: servo attached and identified, tmr1
        // running, the file path set.
        rig.attachAndIdentify();
        rig.tmr1.start();
        rig.files.path = path().string();
        std::optional<std::string> error;
        try {
            // A refusal arrives as a thrown FirmwareError. Any other exception escapes and fails
            // the test.
            rig.update.imgUPFClick();
        } catch (const FirmwareError& thrown) {
            error = thrown.what();
        }
        int lineRequests = 0;
        for (const link::Report& request : rig.adapter.requests()) {
            lineRequests += request[link::block_request::kCommand] == kFirmwareLine ? 1 : 0;
        }
        const sim::FirmwareState& firmware = rig.adapter.state().firmware;
        // Every ending, refused ones included, must leave nothing in the temporary directory but
        // "input".
        EXPECT_THAT(temp.entriesExcept({"input"}), IsEmpty()) << "plaintext left behind";
        // Refused: not one firmware line sent, no closing exchange, and tmr1 stopped.
        if (error) {
            EXPECT_EQ(lineRequests, 0) << *error;
            EXPECT_EQ(firmware.closed, 0) << "an aborted update sends no closing exchange";
            EXPECT_FALSE(rig.tmr1.active);
            return {Ending::Refused, *error};
        }
        // Not refused, yet no line sent: the simulator must mark the firmware complete, and the
        // log's last line is kept as the detail.
        if (lineRequests == 0) {
            EXPECT_TRUE(firmware.complete);
            return {Ending::StoppedBeforeErase, rig.log.lines.back()};
        }
        // Lines were sent, so the log must end with the success message.
        EXPECT_EQ(rig.log.lines.back(), update_text::kSuccess);
        return {Ending::Flashed, ""};
    }

    // A flashed damaged file must write exactly the records; only erase
    // arguments may differ.
    void expectSafe(const Outcome& outcome, const UpdateRig& rig, int counts[3]) {
        ++counts[static_cast<int>(outcome.ending)];
        // Only flashed files are compared. Records must match exactly, erases only in number,
        // since a flipped erase digit may change its arguments.
        if (outcome.ending == Ending::Flashed) {
            EXPECT_EQ(rig.adapter.state().firmware.records, records);
            EXPECT_EQ(rig.adapter.state().firmware.erased.size(), erased.size());
        }
    }

    ScopedTempDirectory temp;
    std::string original;
    std::vector<sim::FirmwareRecord> records;
    std::vector<std::array<std::uint8_t, 2>> erased;
};

TEST_F(DamagedFileSweep, EveryCutOffsetIsRefused) {
    // Every strict prefix, from the empty file up to one byte short.
    for (std::size_t size = 0; size < original.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        writeFile(original.substr(0, size));
        UpdateRig rig;
        EXPECT_EQ(run(rig).ending, Ending::Refused);
        // Stops at the first failing size rather than report one failure per offset.
        if (HasFailure()) return;
    }
}

TEST_F(DamagedFileSweep, OneFlippedBitInEveryCipherBlockNeverChangesWhatIsWritten) {
    int counts[3] = {};
    // Only whole 16-byte blocks are visited. Bits 0, 17, 34, ..., 119 fall in bytes 0, 2, ..., 14
    // at bits 0 through 7, so each flip hits a different byte and bit position.
    for (std::size_t block = 0; block < original.size() / 16; ++block) {
        for (int bit = 0; bit < 128; bit += 17) {
            SCOPED_TRACE("block " + std::to_string(block) + " bit " + std::to_string(bit));
            std::string damaged = original;
            damaged[block * 16 + static_cast<std::size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
            writeFile(damaged);
            UpdateRig rig;
            expectSafe(run(rig), rig, counts);
            if (HasFailure()) return;
        }
    }
    std::printf("[ FLIPS    ] %d refused, %d stopped before the first erase, %d flashed with the same records\n",
                counts[0], counts[1], counts[2]);
    // At least one of the flips must be refused.
    EXPECT_GT(counts[0], 0);
}

TEST_F(DamagedFileSweep, WrongKeysAreRefused) {
    // Seventeen keys: the first default-constructed, then sixteen copies of the default key, each
    // with one bit of one byte flipped.
    std::vector<FirmwareKey> keys(1);  // all zero
    for (std::size_t index = 0; index < 16; ++index) {
        FirmwareKey key = defaultFirmwareKey();
        key[index] ^= static_cast<std::uint8_t>(1 << (index % 8));
        keys.push_back(key);
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        SCOPED_TRACE("key " + std::to_string(index));
        // Each file is encrypted with a changed key, and every update must refuse it.
        ASSERT_TRUE(testing::writeSfw(kFirmware, path(), keys[index]));
        UpdateRig rig;
        EXPECT_EQ(run(rig).ending, Ending::Refused);
    }
}

TEST_F(DamagedFileSweep, DamagedPlaintextsAreRefusedNamingTheLine) {
    const std::string record = dataRecord(0x0200, 4, 0x20);
    std::string badChecksum = record;
    // Replaces the last hex digit, the checksum's, with a different digit.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string plaintext;
        // A line of -1 means no line number is checked.
        int line;  // the line the refusal names
    };
    const std::vector<Case> cases = {
        {"zero byte inside", kHeader + kErases + std::string("\0", 1) + kRecords + kEnd, 3},
        {"control character", kHeader + kErases + record + "\x01\r\n" + kEnd, 3},
        {"wrong checksum", kHeader + kErases + badChecksum + "\r\n" + kEnd, 3},
        {"unknown record type", kHeader + kErases + intelHexRecord(6, 0, {1}) + "\r\n" + kRecords + kEnd, 3},
        {"record cut", kHeader + kErases + record.substr(0, 9) + "\r\n" + kEnd, 3},
        {"erase line with three digits", kHeader + "$040\r\n" + kRecords + kEnd, 1},
        {"erase line with letters", kHeader + "$04G0\r\n" + kRecords + kEnd, 1},
        {"no data record", kHeader + kErases + kEnd, -1},
        {"same address twice", kHeader + kErases + kRecords + dataRecord(0x0104, 2, 0) + "\r\n" + kEnd, 6},
        {"address wrapped above 64 KiB",
         kHeader + kErases + kRecords + intelHexRecord(4, 0, {0x00, 0x01}) + "\r\n" + dataRecord(0x0000, 1, 0) +
             "\r\n" + kEnd,
         7},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ASSERT_TRUE(testing::writeSfw(entry.plaintext, path()));
        UpdateRig rig;
        const Outcome outcome = run(rig);
        EXPECT_EQ(outcome.ending, Ending::Refused);
        if (entry.line >= 0) {
            EXPECT_THAT(outcome.detail, ::testing::StartsWith("firmware line " + std::to_string(entry.line) + ": "));
        }
    }
}

}  // namespace
}  // namespace ps::firmware
