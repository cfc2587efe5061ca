// An update cut off at any exchange (the cable pulled) can always be
// finished: the simulated servo then runs only its boot loader, UPF reaches
// it, asks Form2 because the model cannot be determined, and flashes the
// whole file again. Every exchange index of a few dozen records is tried,
// with the recovery both in the same session (adapter plugged back in) and
// after a restart from the saved simulator state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/firmware_update.h"
#include "hex_records.h"
#include "scoped_temp_directory.h"
#include "sfw_writer.h"
#include "sim/sim_state.h"
#include "sim/sim_state_json.h"
#include "tests/support/environment_variable.h"
#include "link/report.h"
#include "update_rig.h"

namespace ps::firmware {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::dataRecord;
using testing::ScopedTempDirectory;
using testing::UpdateRig;

constexpr auto kBootQuery = static_cast<std::uint8_t>(link::Command::BootQuery);
constexpr auto kChallenge = static_cast<std::uint8_t>(link::Command::Challenge);
constexpr auto kFirmwareLine = static_cast<std::uint8_t>(link::Command::FirmwareLine);
constexpr auto kCloseUpdate = static_cast<std::uint8_t>(link::Command::CloseUpdate);

constexpr int kRecords = 36;
const std::vector<std::array<std::uint8_t, 2>> kErased = {{0x00, 0x00}, {0x02, 0x00}, {0x04, 0x00}};

// Header, three erase lines and 36 data records of 1..16 bytes, end record.
std::string firmwarePlaintext() {
    std::string text = "@0A01SVA-1509\r\n$0000\r\n$0200\r\n$0400\r\n";
    for (int index = 0; index < kRecords; ++index) {
        text += dataRecord(static_cast<std::uint16_t>(index * 16), 1 + index % 16,
                           static_cast<std::uint8_t>(index * 7)) +
                "\r\n";
    }
    return text + ":00000001FF\r\n";
}

std::vector<sim::FirmwareRecord> firmwareRecords() {
    std::vector<sim::FirmwareRecord> records;
    for (int index = 0; index < kRecords; ++index) {
        sim::FirmwareRecord record{static_cast<std::uint16_t>(index * 16), 0, {}};
        for (int byte = 0; byte < 1 + index % 16; ++byte) {
            record.data.push_back(static_cast<std::uint8_t>(index * 7 + byte));
        }
        records.push_back(record);
    }
    return records;
}

// One exchange of the update: its command and its number among the
// requests carrying that command (the simulator's fault address).
struct Exchange {
    std::uint8_t command;
    int nth;
    std::string name;
};

std::vector<Exchange> updateExchanges() {
    std::vector<Exchange> exchanges{{kBootQuery, 1, "boot query"}, {kChallenge, 1, "challenge"}};
    const int lines = static_cast<int>(kErased.size()) + kRecords;
    for (int line = 1; line <= lines; ++line) {
        exchanges.push_back({kFirmwareLine, line, "line request " + std::to_string(line)});
    }
    exchanges.push_back({kCloseUpdate, 1, "closing exchange"});
    return exchanges;
}

class InterruptedUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ps::testing::unsetEnvironmentVariable("PROGRAM_SOFTWARE_FIRMWARE_KEY");
        std::filesystem::create_directory(temp.path() / "input");
        ASSERT_TRUE(testing::writeSfw(firmwarePlaintext(), file()));
    }
    std::string file() const { return (temp.path() / "input" / "firmware.sfw").string(); }

    // UPF with the file chosen and Yes as Form2's answer.
    void upf(UpdateRig& rig) {
        rig.files.path = file();
        rig.form2.answer = true;
        rig.tmr1.start();
        rig.update.imgUPFClick();
    }

    // The recovery: a poll finds no servo application, UPF asks Form2 (when
    // `asked`) and flashes the whole file, the next poll finds the servo.
    void expectRecovered(UpdateRig& rig, bool asked) {
        rig.poll();
        EXPECT_FALSE(rig.state.servoPresent) << "the servo's application must not answer";
        rig.forgetRecords();
        const std::size_t questionsBefore = rig.form2.questions.size();
        upf(rig);
        EXPECT_EQ(rig.form2.questions.size() - questionsBefore, asked ? 1u : 0u);
        ASSERT_FALSE(rig.log.lines.empty());
        EXPECT_EQ(rig.log.lines.back(), update_text::kSuccess);
        EXPECT_TRUE(rig.tmr1.active);
        const sim::FirmwareState& firmware = rig.adapter.state().firmware;
        EXPECT_TRUE(firmware.complete);
        EXPECT_EQ(firmware.erased, kErased);
        EXPECT_EQ(firmware.records, firmwareRecords()) << "the servo must hold exactly the file's records";
        rig.poll();
        EXPECT_TRUE(rig.state.servoPresent);
        EXPECT_EQ(rig.state.servoFamily, link::ServoFamily::FamilyA);
        EXPECT_THAT(rig.log.lines, Contains("Servo plug-in!"));
    }

    ScopedTempDirectory temp;
};

TEST_F(InterruptedUpdateTest, UnplugAtEveryExchangeThenTheUpdateRunsAgainToTheEnd) {
    const std::vector<Exchange> exchanges = updateExchanges();
    ASSERT_EQ(exchanges.size(), 3u + kErased.size() + kRecords);
    for (std::size_t index = 0; index < exchanges.size(); ++index) {
        const Exchange& cut = exchanges[index];
        SCOPED_TRACE("unplugged at " + cut.name);
        // Between the first line and the closing exchange the old firmware is
        // gone and the new one not finished.
        const bool broken = (cut.command == kFirmwareLine && cut.nth > 1) || cut.command == kCloseUpdate;

        sim::SimState start;
        start.faults.push_back({cut.command, cut.nth, sim::FaultKind::Unplug});
        UpdateRig interrupted(start);
        interrupted.attachAndIdentify();
        upf(interrupted);
        EXPECT_FALSE(interrupted.adapter.present());
        EXPECT_THAT(interrupted.form2.questions, IsEmpty()) << "the servo was identified before";
        ASSERT_FALSE(interrupted.log.lines.empty());
        const std::string& last = interrupted.log.lines.back();
        if (cut.command == kBootQuery) {
            EXPECT_EQ(last, update_text::kBootError);
        } else if (cut.command == kChallenge) {
            EXPECT_EQ(last, update_text::kChallengeFailed);
        } else if (cut.command == kFirmwareLine) {
            EXPECT_EQ(last, update_text::kPathA);
        } else {
            // The closing exchange's reply is not examined: every line was
            // acknowledged, so a cut there still ends with "Success Update!".
            EXPECT_EQ(last, update_text::kSuccess);
        }
        EXPECT_EQ(interrupted.adapter.state().firmware.complete, !broken);
        EXPECT_EQ(interrupted.adapter.state().firmware.closed, 0);

        // The state a file keeps across a restart, with the cable back in.
        sim::SimState saved = sim::parseSimState(sim::formatSimState(interrupted.adapter.state()));
        saved.faults.clear();
        saved.adapter.present = true;

        // Same session: the adapter comes back; the servo's name is still
        // known from before, so no question is needed.
        interrupted.adapter.state().faults.clear();
        interrupted.controller.plugAdapter();
        interrupted.attach();
        if (broken) {
            expectRecovered(interrupted, false);
        }

        // After a restart nothing is known about the servo: Form2 is asked.
        UpdateRig restarted(saved);
        restarted.attach();
        if (broken) {
            expectRecovered(restarted, true);
        } else {
            restarted.poll();
            EXPECT_TRUE(restarted.state.servoPresent) << "an update cut off before its first line harms nothing";
        }
        if (HasFailure()) {
            return;  // one clear case is enough
        }
    }
}

TEST_F(InterruptedUpdateTest, StateFileCanStartWithAnUnfinishedUpdateAndNoAnswerEndsWithTerminated) {
    sim::SimState state = sim::parseSimState(R"({"firmware": {"complete": false}})");
    UpdateRig rig(state);
    rig.attach();
    rig.poll();
    EXPECT_FALSE(rig.state.servoPresent);
    rig.session.imgReadClick();
    EXPECT_EQ(rig.log.lines.back(), "Error 02:Please check connect of module!");

    rig.files.path = file();
    rig.form2.answer = false;
    rig.update.imgUPFClick();
    ASSERT_EQ(rig.form2.questions.size(), 1u);
    EXPECT_EQ(rig.form2.questions[0], confirmationQuestion("SVA-1509"));
    EXPECT_EQ(rig.log.lines.back(), update_text::kTerminated);
    EXPECT_FALSE(rig.adapter.state().firmware.complete) << "No leaves the servo as it was";
    EXPECT_TRUE(rig.tmr1.active);

    expectRecovered(rig, true);
    EXPECT_EQ(rig.form2.questions.size(), 2u);
}

}  // namespace
}  // namespace ps::firmware
