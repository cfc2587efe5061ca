#pragma once
// One servo programmer for one run of the command line (or one adapter of
// --device all): the HID controller (hidapi, or the simulated adapters), the
// command line's front end and the core (firmware::ServoProgrammer) on them,
// the attachment of the adapter as the window does it when the adapter is
// reported, and waiting for an adapter and a servo to come.

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/adapter_chooser.h"
#include "cli/cli_front_end.h"
#include "cli/environment.h"
#include "cli/simulation.h"
#include "firmware/servo_programmer.h"
#include "link/enumerating_controller.h"

namespace ps::sim {
class SimController;
}
namespace ps::link {
class UdevMonitor;
}

namespace ps::cli {

// The programming adapters attached now, on the simulated adapters or hidapi
// (one look; nothing is exchanged with them). Throws CommandFailure as the
// session's constructor does.
std::vector<link::DeviceInfo> findAdapters(Simulation* simulation, const Environment& environment);

// Which adapter a session works with, and how.
struct SessionTarget {
    std::optional<std::string> devicePath;  // --device PATH; nothing: the first found
    std::ostream* trace = nullptr;          // -v: every exchange in hexadecimal
    // --wait: how long attach() waits for an adapter and a servo
    // (std::chrono::milliseconds::max(): as long as it takes); nothing: no wait.
    std::optional<std::chrono::milliseconds> wait;
};

class DeviceSession {
public:
    enum class WaitResult {
        ready,        // what was waited for is there
        timedOut,     // the deadline passed
        interrupted,  // Ctrl+C
        settled,      // a simulator whose script is over: nothing will change any more
    };

    // On `simulation`'s adapters when it is given (only the one at the
    // target's path, when that names one), else on hidapi (refused with
    // CommandFailure when the environment allows no hardware, or hidapi
    // cannot start). Every reference must outlive the session.
    DeviceSession(Simulation* simulation, const SessionTarget& target, const Environment& environment,
                  link::MessageLog& log, firmware::ConfirmationDialog& confirmation);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Looks for the adapter once (arrival: checkout, configuration exchange,
    // "Info:" and "Adapter plug-in!" logged); with a wait, first waits for an
    // adapter with a servo the poll recognises. Throws CommandFailure, saying
    // why, when no adapter became ready or the wait timed out.
    void attach();
    // One tick of tmr1, as the window's timer runs it after the attachment:
    // identifies the servo and, on its plug-in, reads its block and name.
    void pollOnce();

    // Looks again and again (hotplug for the adapter, the window's poll for
    // the servo) until the poll finds a servo (`present`) or finds none
    // (!`present`), `deadline` passes or the run is interrupted.
    WaitResult waitForServo(bool present, std::optional<std::chrono::steady_clock::time_point> deadline);
    bool servoPresent() const { return programmer_->state.servoPresent; }

    firmware::ServoProgrammer& core() { return *programmer_; }
    GivenFile& files() { return files_; }
    const InfoLabels& labels() const { return labels_; }
    const EditorPageState& editorPage() const { return editorPage_; }
    // The adapter's path once one was chosen.
    const std::optional<std::string>& adapterPath() const { return chooser_->chosenPath(); }

private:
    // Sleeps until `wake` or an event of the hotplug monitor or Ctrl+C.
    void sleepUntil(std::chrono::steady_clock::time_point wake);
    [[noreturn]] void failAttachment();

    const Environment& environment_;
    SessionTarget target_;
    std::unique_ptr<link::EnumeratingController> controller_;
    const AdapterChooser* chooser_ = nullptr;
    sim::SimController* simController_ = nullptr;
#if defined(__linux__)
    std::unique_ptr<link::UdevMonitor> hotplug_;
    bool hotplugTried_ = false;
#endif
    InfoLabels labels_;
    PollTimerState pollTimer_;
    EditorPageState editorPage_;
    GivenFile files_;
    std::unique_ptr<firmware::ServoProgrammer> programmer_;
};

}  // namespace ps::cli
