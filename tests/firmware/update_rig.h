#pragma once
// The whole stack the firmware update runs on, over the simulated adapter:
// the core as the front ends wire it (ServoProgrammer: attachment, transport,
// servo session with poll and READ, the update) and stand-ins for the log,
// the poll timer, the file dialog and Form2. Used by the update tests and the
// update benchmark. Nothing here opens real hardware.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/confirmation.h"
#include "firmware/firmware_update.h"
#include "firmware/random_byte_source.h"
#include "firmware/servo_programmer.h"
#include "link/report_transport.h"
#include "params/param_block.h"
#include "params/params_front_end.h"
#include "params/servo_session.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"
#include "tests/support/recorders.h"

namespace ps::firmware::testing {

// The log, also keeping every operation in order: "+line", "-" (last line
// deleted), "repaint", "clear".
class HistoryLog : public test::RecordingLog {
public:
    void appendLine(const std::string& line) override {
        RecordingLog::appendLine(line);
        history.push_back("+" + line);
    }
    void clear() override {
        RecordingLog::clear();
        history.push_back("clear");
    }
    void deleteLastLine() override {
        RecordingLog::deleteLastLine();
        history.push_back("-");
    }
    void repaint() override {
        RecordingLog::repaint();
        history.push_back("repaint");
    }
    std::vector<std::string> history;
};

using test::QuietParamsDisplay;

// dlgOpen1: answers with `path` (nothing: cancelled) and runs `whileOpen`
// first, as events delivered during the modal dialog would.
class ScriptedFileChooser : public params::FileChooser {
public:
    std::optional<std::string> chooseOpenFile(int filterIndex) override {
        filterIndices.push_back(filterIndex);
        if (whileOpen) {
            whileOpen();
        }
        return path;
    }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }

    std::optional<std::string> path;
    std::function<void()> whileOpen;
    std::vector<int> filterIndices;
};

// Form2: answers `answer` and keeps every question.
class ScriptedConfirmation : public ConfirmationDialog {
public:
    bool confirm(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    bool answer = true;
    std::vector<std::string> questions;
};

// A random source that hands out `first`, `first` + 1, ... (wrapping below
// 255), so every random byte of a request can be predicted.
inline RandomByteSource countingRandomBytes(std::uint8_t first) {
    auto next = std::make_shared<int>(first);
    return [next] {
        const auto value = static_cast<std::uint8_t>(*next);
        *next = (*next + 1) % 255;
        return value;
    };
}

class UpdateRig {
public:
    // With `sleepPauses` the pauses really wait (benchmarks); tests only
    // record them.
    explicit UpdateRig(sim::SimState simState = {}, RandomByteSource random = standardRandomBytes(),
                       bool sleepPauses = false)
        : adapter(std::move(simState)),
          controller(adapter),
          core(controller, sim::recordingPause(adapter, sleepPauses),
               FrontEnd{log, display, tmr1, paramsDisplay, files, form2}, '.', std::move(random)),
          state(core.state),
          transport(core.transport),
          session(core.session),
          update(core.update) {}

    // Lets the controller report the adapter (arrival, initialisation).
    void attach() { controller.refresh(); }
    // One tick of the 300 ms poll.
    void poll() { session.tmr1Timer(); }
    // Attaches, identifies the servo with one poll, and forgets the record.
    void attachAndIdentify() {
        attach();
        poll();
        forgetRecords();
    }
    // Clears the simulator's record and the log's, so that a test sees only
    // what the next command does.
    void forgetRecords() {
        adapter.clearEvents();
        log.lines.clear();
        log.history.clear();
        log.repaints = 0;
    }

    // Sets the servo's 8 name characters (shorter names end with zeros).
    static void setServoName(sim::SimState& simState, const std::string& name) {
        auto first = simState.servo.block.begin() + params::field::nameChars;
        std::fill_n(first, params::field::nameLength, 0);
        std::copy_n(name.begin(), std::min(name.size(), params::field::nameLength), first);
    }

    sim::SimulatedAdapter adapter;
    sim::SimController controller;
    HistoryLog log;
    test::RecordingDisplay display;
    test::FakePollTimer tmr1;
    QuietParamsDisplay paramsDisplay;
    ScriptedFileChooser files;
    ScriptedConfirmation form2;
    // The core as the front ends wire it.
    ServoProgrammer core;
    link::LinkState& state;
    link::ReportTransport& transport;
    params::ServoSession& session;
    FirmwareUpdate& update;
};

}  // namespace ps::firmware::testing
