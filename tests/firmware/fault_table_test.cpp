// Every fault kind the simulator injects (no reply, ack 0, error, unplug,
// wrong reply) at every exchange of a firmware update and of READ, WRITE and
// DEFAULT, each with its defined outcome: the last log lines, what the
// simulated servo erased, wrote and closed (or the block it holds), the poll
// timer, and for the update that no plaintext is left anywhere.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "firmware/firmware_update.h"
#include "hex_records.h"
#include "link/report.h"
#include "params/editor_state.h"
#include "scoped_temp_directory.h"
#include "sfw_writer.h"
#include "sim/sim_state.h"
#include "tests/support/environment_variable.h"
#include "update_rig.h"

namespace ps::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::dataRecord;
using testing::ScopedTempDirectory;
using testing::UpdateRig;
using sim::FaultKind;

constexpr auto kIdentify = static_cast<std::uint8_t>(link::Command::Identify);
constexpr auto kReadParameters = static_cast<std::uint8_t>(link::Command::ReadParameters);
constexpr auto kBootQuery = static_cast<std::uint8_t>(link::Command::BootQuery);
constexpr auto kChallenge = static_cast<std::uint8_t>(link::Command::Challenge);
constexpr auto kFirmwareLine = static_cast<std::uint8_t>(link::Command::FirmwareLine);
constexpr auto kCloseUpdate = static_cast<std::uint8_t>(link::Command::CloseUpdate);

constexpr FaultKind kKinds[] = {FaultKind::NoReply, FaultKind::Ack0, FaultKind::Error, FaultKind::Unplug,
                                FaultKind::WrongReply};

const char* nameOf(FaultKind kind) {
    switch (kind) {
    case FaultKind::NoReply: return "no reply";
    case FaultKind::Ack0: return "ack 0";
    case FaultKind::Error: return "error";
    case FaultKind::Unplug: return "unplug";
    case FaultKind::WrongReply: return "wrong reply";
    case FaultKind::CorruptWrite: return "corrupt write";
    }
    return "?";
}

// File lines 1 and 2 erase, 3..6 are records; the exchanges are the boot
// query, the challenge, six line requests and the closing exchange.
const std::vector<std::array<std::uint8_t, 2>> kErased = {{0x00, 0x00}, {0x04, 0x00}};
const std::vector<sim::FirmwareRecord> kRecords = {
    {0x0000, 0, {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F}},
    {0x0010, 0, {0x80, 0x81, 0x82, 0x83}},
    {0x0100, 0, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
    {0x0400, 0, {0x99}},
};
const std::string kFirmware = "@0A01SVA-1509\r\n$0000\r\n$0400\r\n" + dataRecord(0x0000, 16, 0x40) + "\r\n" +
                              dataRecord(0x0010, 4, 0x80) + "\r\n" + dataRecord(0x0100, 8, 0x10) + "\r\n" +
                              dataRecord(0x0400, 1, 0x99) + "\r\n:00000001FF\r\n";

std::uint8_t checksumOf(const sim::FirmwareRecord& record) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(record.data.size()),
                                       static_cast<std::uint8_t>(record.address >> 8),
                                       static_cast<std::uint8_t>(record.address & 0xFF), record.type};
    bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    return testing::intelHexChecksum(bytes);
}

// Requests per command code so far (the simulator counts faults over its life).
std::map<std::uint8_t, int> requestCounts(const sim::SimulatedAdapter& adapter) {
    std::map<std::uint8_t, int> counts;
    for (const link::Report& request : adapter.requests()) {
        ++counts[request[link::block_request::kCommand]];
    }
    return counts;
}

// The last `count` log lines (all when fewer).
std::vector<std::string> lastLines(const UpdateRig& rig, std::size_t count) {
    const auto& lines = rig.log.lines;
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
}

class FaultTable : public ::testing::Test {
protected:
    void SetUp() override {
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
        std::filesystem::create_directory(temp.path() / "input");
        ASSERT_TRUE(testing::writeSfw(kFirmware, sfwPath()));
    }
    std::filesystem::path sfwPath() const { return temp.path() / "input" / "firmware.sfw"; }

    // A rig with `fault` at the `nth` request carrying `command` counted from
    // the command's start: attached, servo identified, poll timer on.
    static std::unique_ptr<UpdateRig> preparedRig(std::uint8_t command, int nth, FaultKind kind) {
        auto rig = std::make_unique<UpdateRig>();
        rig->attach();
        rig->poll();
        const int before = requestCounts(rig->adapter)[command];
        rig->adapter.state().faults.push_back({command, before + nth, kind});
        rig->forgetRecords();
        rig->tmr1.start();
        return rig;
    }

    // The commands of one clean run, in order, with their number per command.
    template <typename Run>
    static std::vector<std::pair<std::uint8_t, int>> exchangesOf(Run run) {
        UpdateRig rig;
        rig.attachAndIdentify();
        run(rig);
        std::vector<std::pair<std::uint8_t, int>> exchanges;
        std::map<std::uint8_t, int> seen;
        for (const link::Report& request : rig.adapter.requests()) {
            const std::uint8_t command = request[link::block_request::kCommand];
            exchanges.emplace_back(command, ++seen[command]);
        }
        return exchanges;
    }

    void expectNoPlaintext() {
        EXPECT_THAT(temp.entriesExcept({"input"}), IsEmpty());
        std::vector<std::string> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path() / "input")) {
            inputs.push_back(entry.path().filename().string());
        }
        EXPECT_THAT(inputs, ElementsAre("firmware.sfw"));
    }

    ScopedTempDirectory temp;
};

TEST_F(FaultTable, FirmwareUpdate) {
    const auto upf = [&](UpdateRig& rig) {
        rig.files.path = sfwPath().string();
        rig.update.imgUPFClick();
    };
    const auto exchanges = exchangesOf(upf);
    ASSERT_EQ(exchanges.size(), 9u);
    int cases = 0;
    for (std::size_t index = 0; index < exchanges.size(); ++index) {
        const auto [command, nth] = exchanges[index];
        for (const FaultKind kind : kKinds) {
            SCOPED_TRACE("exchange " + std::to_string(index) + " (command " + std::to_string(command) + "), " +
                         nameOf(kind));
            auto rig = preparedRig(command, nth, kind);
            EXPECT_NO_THROW(upf(*rig));
            ++cases;

            const bool unplug = kind == FaultKind::Unplug;
            const bool wrong = kind == FaultKind::WrongReply;
            // Lines the boot loader carried out: those before the fault, and
            // the faulty one itself when only its reply was wrong.
            std::size_t linesDone = 0;
            if (command == kFirmwareLine) {
                linesDone = static_cast<std::size_t>(nth) - 1 + (wrong ? 1 : 0);
            } else if (command == kCloseUpdate) {
                linesDone = kErased.size() + kRecords.size();
            }
            // The wrong challenge answer gives a wrong mask: the first line is
            // refused by the boot loader itself.
            const bool wrongMask = command == kChallenge && wrong;
            std::vector<std::string> expectedLines;
            bool timerOn = true;
            bool closingSent = !unplug;
            if (command == kBootQuery) {
                expectedLines = {update_text::kBootError};
            } else if (command == kChallenge && !wrong) {
                expectedLines = {update_text::kChallengeFailed};
            } else if (wrongMask || (command == kFirmwareLine && nth <= 2)) {
                expectedLines = {update_text::kEraseError, update_text::kPathA};
                timerOn = false;
            } else if (command == kFirmwareLine) {
                const std::size_t record = static_cast<std::size_t>(nth) - 3;
                const std::uint8_t reply = wrong ? static_cast<std::uint8_t>(checksumOf(kRecords[record]) + 1) : 0;
                expectedLines = {update_text::kWriteError, writeErrorDetail(reply, record + 3), update_text::kPathA};
                timerOn = false;
            } else {
                // The closing reply is not examined.
                expectedLines = {"87%", update_text::kSuccess};
                closingSent = true;
            }
            EXPECT_EQ(lastLines(*rig, expectedLines.size()), expectedLines);
            EXPECT_EQ(rig->tmr1.active, timerOn);

            const sim::FirmwareState& firmware = rig->adapter.state().firmware;
            const std::size_t erasesDone = std::min(linesDone, kErased.size());
            const std::size_t recordsDone = linesDone - erasesDone;
            EXPECT_EQ(firmware.erased, std::vector(kErased.begin(), kErased.begin() + static_cast<std::ptrdiff_t>(erasesDone)));
            EXPECT_EQ(firmware.records,
                      std::vector(kRecords.begin(), kRecords.begin() + static_cast<std::ptrdiff_t>(recordsDone)));
            // The closing exchange reaches the servo unless the adapter is gone
            // or the fault swallowed the closing request itself.
            const bool closed = closingSent && !(command == kCloseUpdate && !wrong);
            EXPECT_EQ(firmware.closed, closed ? 1 : 0);
            EXPECT_EQ(firmware.complete, linesDone == 0 || closed);
            expectNoPlaintext();
            if (HasFailure()) {
                return;  // one clear case is enough
            }
        }
    }
    EXPECT_EQ(cases, 45);
}

TEST_F(FaultTable, ReadWriteAndDefault) {
    const sim::ServoBlock original = sim::SimState{}.servo.block;
    const sim::ServoBlock factory = sim::SimState{}.servo.factoryBlock;
    // WRITE sends the editor's angle, changed after the servo was read.
    const auto write = [](UpdateRig& rig) {
        rig.session.editor().setPosition(params::TrackBar::rztrAngle, 90);
        rig.session.img5Click();
    };
    sim::ServoBlock written{};
    {
        UpdateRig rig;
        rig.attachAndIdentify();
        write(rig);
        ASSERT_EQ(rig.log.lines.back(), "Success write parameter!");
        written = rig.adapter.state().servo.block;
        ASSERT_NE(written, original);
    }
    // `chunksWritten`: how many of WRITE's two chunks reached the servo.
    const auto partlyWritten = [&](int chunksWritten) {
        sim::ServoBlock block = original;
        std::copy_n(written.begin(), std::min(95, 59 * chunksWritten), block.begin());
        return block;
    };

    struct Command {
        const char* name;
        std::function<void(UpdateRig&)> run;
        // The last log line and the servo's block for a fault at exchange
        // `exchange`; a wrong reply is carried out by the servo.
        std::function<std::pair<std::string, sim::ServoBlock>(std::uint8_t command, int nth, FaultKind kind)>
            outcome;
    };
    const std::vector<Command> commands = {
        {"READ", [](UpdateRig& rig) { rig.session.imgReadClick(); },
         [&](std::uint8_t command, int, FaultKind kind) {
             const bool wrong = kind == FaultKind::WrongReply;
             // A wrong first identify byte (4) is read as a FamilyB servo.
             if (wrong) return std::pair{std::string("Success read parameter!"), original};
             return std::pair{std::string(command == kIdentify ? "Error 02:Please check connect of module!"
                                                               : "Error 03:Can't read parameter!"),
                              original};
         }},
        {"WRITE", write,
         [&](std::uint8_t command, int nth, FaultKind kind) {
             const bool wrong = kind == FaultKind::WrongReply;
             if (command == kReadParameters) {
                 // A wrong byte read back is written back: not compared.
                 return std::pair{std::string(wrong ? "Success write parameter!" : "Error 04:Can't read parameter!"),
                                  wrong ? sim::ServoBlock{} : original};
             }
             if (wrong) return std::pair{std::string("Success write parameter!"), written};
             // Only the ack of a write reply is examined: an error byte
             // passes although the simulated servo wrote nothing.
             if (kind == FaultKind::Error) {
                 return std::pair{std::string("Success write parameter!"), nth == 1 ? partlyWritten(0) : partlyWritten(1)};
             }
             return std::pair{std::string("Error 06:Can't write parameter!"), partlyWritten(nth - 1)};
         }},
        {"DEFAULT", [](UpdateRig& rig) { rig.session.vgcrnrbtnCornerButton9Click(); },
         [&](std::uint8_t, int, FaultKind kind) {
             return std::pair{std::string("Error! Can't set default!"),
                              kind == FaultKind::WrongReply ? factory : original};
         }},
    };
    int cases = 0;
    for (const Command& entry : commands) {
        const auto exchanges = exchangesOf(entry.run);
        ASSERT_FALSE(exchanges.empty());
        for (std::size_t index = 0; index < exchanges.size(); ++index) {
            const auto [command, nth] = exchanges[index];
            for (const FaultKind kind : kKinds) {
                SCOPED_TRACE(std::string(entry.name) + " exchange " + std::to_string(index) + " (command " +
                             std::to_string(command) + "), " + nameOf(kind));
                auto rig = preparedRig(command, nth, kind);
                entry.run(*rig);
                ++cases;
                const auto [line, block] = entry.outcome(command, nth, kind);
                ASSERT_FALSE(rig->log.lines.empty());
                EXPECT_EQ(rig->log.lines.back(), line);
                if (block != sim::ServoBlock{}) {
                    EXPECT_EQ(rig->adapter.state().servo.block, block);
                }
                EXPECT_TRUE(rig->tmr1.active) << "the parameter commands leave the poll timer alone";
                EXPECT_TRUE(rig->adapter.state().firmware.complete);
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
    // READ: identify and two chunks; WRITE: two chunks read, two written;
    // DEFAULT: one exchange.
    EXPECT_EQ(cases, 5 * (3 + 4 + 1));
}

}  // namespace
}  // namespace ps::firmware
