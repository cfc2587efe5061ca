// The bridge between a presented HID device and the simulated adapter, on a
// recording presenter: what reaches the simulator, what goes back to the
// host, and that the simulator's unplug becomes an unplug of the device.

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <vector>

#include "link/report.h"
#include "sim/bridge/adapter_bridge.h"
#include "sim/simulated_adapter.h"

namespace {

using ps::link::Report;
using ps::sim::bridge::AdapterBridge;

// Stands in for the presented HID device. pending holds the host's output reports and hands them
// out first in, first out; every input report sent back is kept in sent and reported as delivered.
class RecordingPresenter : public ps::sim::bridge::HidPresenter {
public:
    void plug() override { plugged_ = true; }
    void unplug() override { plugged_ = false; }
    bool plugged() const override { return plugged_; }
    // There is no descriptor to poll, since the tests call serviceHost themselves.
    int fd() const override { return -1; }
    std::optional<std::vector<std::uint8_t>> takeOutputReport() override {
        if (pending.empty()) {
            return std::nullopt;
        }
        auto bytes = pending.front();
        pending.pop_front();
        return bytes;
    }
    bool sendInputReport(const Report& report) override {
        sent.push_back(report);
        return true;
    }

    std::deque<std::vector<std::uint8_t>> pending;
    std::vector<Report> sent;

private:
    bool plugged_ = false;
};

// A whole report of kReportSize bytes: report id in byte 0, the identify command in byte 1, 4 in
// byte 4, and zeros everywhere else.
std::vector<std::uint8_t> identifyRequest() {
    std::vector<std::uint8_t> bytes(ps::link::kReportSize, 0);
    bytes[0] = ps::link::kReportId;
    bytes[1] = static_cast<std::uint8_t>(ps::link::Command::Identify);
    bytes[4] = 4;
    return bytes;
}

class AdapterBridgeTest : public ::testing::Test {
protected:
    // Recording is switched on so that requests() and replies() can be compared. Plugging here is
    // why the log checked in the last test begins with a plugged line.
    AdapterBridgeTest() {
        adapter.setRecording(true);
        bridge.plug();
    }

    // Hands one output report to the bridge.
    void hostWrites(std::vector<std::uint8_t> bytes) {
        presenter.pending.push_back(std::move(bytes));
        bridge.serviceHost();
    }

    // Declared before bridge, so these members are constructed first and the bridge's references
    // point at live objects.
    RecordingPresenter presenter;
    ps::sim::SimulatedAdapter adapter;
    std::ostringstream log;
    AdapterBridge bridge{presenter, adapter, log};
};

TEST_F(AdapterBridgeTest, AnswersAWholeReportWithTheSimulatorsReply) {
    hostWrites(identifyRequest());

    ASSERT_EQ(adapter.requests().size(), 1u);
    EXPECT_EQ(adapter.requests()[0][1], 138);
    ASSERT_EQ(presenter.sent.size(), 1u);
    ASSERT_EQ(adapter.replies().size(), 1u);
    // The bridge passes the simulator's reply to the host unchanged.
    EXPECT_EQ(presenter.sent[0], adapter.replies()[0]);
    EXPECT_EQ(presenter.sent[0][0], ps::link::kReportId);
    EXPECT_EQ(presenter.sent[0][1], 1);  // ack
    EXPECT_EQ(presenter.sent[0][5], adapter.state().servo.familyByte);
    EXPECT_EQ(bridge.answered(), 1u);
}

// What the adapter's HID layer would never take reaches neither the
// simulator nor gets an answer: the host's read then times out.
TEST_F(AdapterBridgeTest, RejectsReportsOfAnotherSizeOrId) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* logLine;
    };
    // Each variant is the identify request with its size or its id broken.
    auto withLeadingZero = identifyRequest();
    withLeadingZero.insert(withLeadingZero.begin(), 0);  // id 0 put in front, as for unnumbered reports
    auto withoutId = identifyRequest();
    withoutId.erase(withoutId.begin());
    auto idZero = identifyRequest();
    idZero[0] = 0;
    const std::vector<Case> cases = {
        {"65 bytes", withLeadingZero, "bridge: rejected an output report of 65 bytes\n"},
        {"63 bytes", withoutId, "bridge: rejected an output report of 63 bytes\n"},
        {"report id 0", idZero, "bridge: rejected an output report with report id 0\n"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Cleared so that each case compares only its own log line.
        log.str("");
        hostWrites(testCase.bytes);
        EXPECT_EQ(log.str(), testCase.logLine);
    }
    EXPECT_TRUE(adapter.requests().empty());
    EXPECT_TRUE(presenter.sent.empty());
    // rejected() counts every case, and nothing reached the simulator or the host.
    EXPECT_EQ(bridge.rejected(), cases.size());
}

TEST_F(AdapterBridgeTest, UnplugFaultUnplugsThePresentedDeviceWithoutReply) {
    // The rule hits the second identify, so the first one is answered and the second unplugs both
    // the simulator and the device, with no reply.
    adapter.state().faults.push_back({138, 2, ps::sim::FaultKind::Unplug});
    hostWrites(identifyRequest());
    hostWrites(identifyRequest());

    EXPECT_EQ(presenter.sent.size(), 1u);
    EXPECT_FALSE(presenter.plugged());
    EXPECT_FALSE(adapter.present());
    EXPECT_NE(log.str().find("bridge: unplugged (fault) at "), std::string::npos) << log.str();

    // Back in: the simulator answers again.
    bridge.plug();
    // After the re-plug, a third identify is answered and sent grows to two.
    hostWrites(identifyRequest());
    EXPECT_TRUE(presenter.plugged());
    EXPECT_EQ(presenter.sent.size(), 2u);
}

TEST_F(AdapterBridgeTest, NoReplyFaultSendsNothingAndStaysPlugged) {
    // NoReply on the first identify: that request still reaches the simulator, but only the second
    // one is answered.
    adapter.state().faults.push_back({138, 1, ps::sim::FaultKind::NoReply});
    hostWrites(identifyRequest());
    hostWrites(identifyRequest());

    EXPECT_TRUE(presenter.plugged());
    ASSERT_EQ(presenter.sent.size(), 1u);
    EXPECT_EQ(adapter.requests().size(), 2u);
}

TEST_F(AdapterBridgeTest, UnplugAndPlugMoveSimulatorAndDeviceTogether) {
    bridge.unplug();
    EXPECT_FALSE(presenter.plugged());
    EXPECT_FALSE(adapter.present());
    bridge.plug();
    EXPECT_TRUE(presenter.plugged());
    EXPECT_TRUE(adapter.present());
    // The log shows each transition once; the first line comes from the fixture's constructor.
    EXPECT_EQ(log.str(), "bridge: plugged\nbridge: unplugged\nbridge: plugged\n");
}

}  // namespace
