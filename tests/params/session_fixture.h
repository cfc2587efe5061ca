/*
 * Builds one servo session over the simulated adapter, with recorders standing in for the window,
 * its params page, file dialogs, log and poll timer. SessionTest wires the adapter, its
 * controller, a report transport whose pauses go into the adapter's event record, the adapter
 * attachment and the session around one shared LinkState. The controller's arrival and unplug
 * reports reach the attachment through Listener. Tests call attach() before ticking the session,
 * so the adapter is known and the event record and log start empty; exchangeOrder() then renders
 * that record as short strings.
 */
#pragma once
// A servo session on the simulated adapter, with recorders for the front end.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter_attachment.h"
#include "link/link_state.h"
#include "link/report_transport.h"
#include "params/editor_state.h"
#include "params/params_front_end.h"
#include "params/servo_session.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"
#include "tests/support/recorders.h"

namespace ps::test {

class RecordingParamsDisplay : public params::ParamsDisplay {
public:
    // Counts every call, so a test can tell that a page was shown even when it is the page already
    // recorded.
    void showEditorPage(params::EditorPage shown) override {
        page = shown;
        ++pageChanges;
    }
    void setDefaultEnabled(bool enabled) override { defaultEnabled = enabled; }
    bool isDefaultEnabled() const override { return defaultEnabled; }

    params::EditorPage page = params::EditorPage::FamilyA;
    int pageChanges = 0;
    bool defaultEnabled = true;  // the button's design state
};

// Answers the file dialogs with the paths queued by the test; nothing queued
// means the user cancels.
class ScriptedFileChooser : public params::FileChooser {
public:
    // The filter index is recorded on every call, also when the answer is a cancel.
    std::optional<std::string> chooseOpenFile(int filterIndex) override {
        openFilterIndexes.push_back(filterIndex);
        return next(openAnswers);
    }
    std::optional<std::string> chooseSaveFile() override { return next(saveAnswers); }

    std::vector<std::string> openAnswers;
    std::vector<std::string> saveAnswers;
    std::vector<int> openFilterIndexes;

private:
    // Answers are taken first in, first out; each is removed once given.
    static std::optional<std::string> next(std::vector<std::string>& answers) {
        if (answers.empty()) return std::nullopt;
        std::string answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

class SessionTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not in this list's order; each one here is handed
    // only members declared above it, so reordering the fields below could pass references to
    // objects not yet built.
    explicit SessionTest(sim::SimState initial = sim::SimState{})
        : adapter(std::move(initial)),
          controller(adapter),
          transport(state, sim::recordingPause(adapter)),
          attachment(state, transport, controller, log, display, timer),
          session(state, transport, editor, log, display, paramsDisplay, files) {
        // Set in the body, after every member, the listener included, has been built.
        controller.setListener(&listener);
    }

    // Attaches the adapter as the window does once its loop runs, then
    // forgets what that exchanged.
    void attach() {
        controller.refresh();
        adapter.clearEvents();
        log.lines.clear();
    }

    // Reports of the simulator's record as (kind, command) for a quick
    // look at the order of exchanges and pauses.
    std::vector<std::string> exchangeOrder() const {
        std::vector<std::string> order;
        for (const sim::SimEvent& event : adapter.events()) {
            switch (event.kind) {
            case sim::SimEvent::Kind::Request:
                // Byte 1 of a request is its command, so an identify shows as "request 138".
                order.push_back("request " + std::to_string(event.report[1]));
                break;
            case sim::SimEvent::Kind::Reply: order.push_back("reply"); break;
            case sim::SimEvent::Kind::NoReply: order.push_back("no reply"); break;
            case sim::SimEvent::Kind::Pause:
                order.push_back("pause " + std::to_string(event.pause.count()));
                break;
            }
        }
        return order;
    }

    struct Listener : link::HidControllerListener {
        explicit Listener(link::AdapterAttachment& attachmentToCall) : target(attachmentToCall) {}
        void onArrival(link::HidDevice& device) override { target.jv1Arrival(device); }
        void onDeviceUnplug(link::HidDevice& device) override { target.jv1DeviceUnplug(device); }
        link::AdapterAttachment& target;
    };

    sim::SimulatedAdapter adapter;
    sim::SimController controller;
    RecordingLog log;
    RecordingDisplay display;
    FakePollTimer timer;
    RecordingParamsDisplay paramsDisplay;
    ScriptedFileChooser files;
    link::LinkState state;
    link::ReportTransport transport;
    link::AdapterAttachment attachment;
    params::EditorState editor;
    params::ServoSession session;
    Listener listener{attachment};
};

}  // namespace ps::test
