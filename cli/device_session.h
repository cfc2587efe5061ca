#pragma once
// One servo programmer for one run of the command line: the HID controller
// (hidapi, or the simulated adapter), the command line's front end and the
// core (firmware::ServoProgrammer) on them, and the attachment of the adapter
// as the window does it when the adapter is reported.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/adapter_chooser.h"
#include "cli/cli_front_end.h"
#include "cli/environment.h"
#include "cli/simulation.h"
#include "firmware/servo_programmer.h"
#include "link/enumerating_controller.h"

namespace ps::cli {

// The programming adapters attached now, on the simulated adapter or hidapi
// (one look; nothing is exchanged with them). Throws CommandFailure as the
// session's constructor does.
std::vector<link::DeviceInfo> findAdapters(Simulation* simulation, const Environment& environment);

class DeviceSession {
public:
    // On `simulation`'s adapter when it is given, else on hidapi (refused
    // with CommandFailure when the environment allows no hardware, or hidapi
    // cannot start). `devicePath`: --device. Every reference must outlive
    // the session.
    DeviceSession(Simulation* simulation, const std::optional<std::string>& devicePath, const Environment& environment,
                  link::MessageLog& log, firmware::ConfirmationDialog& confirmation);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Looks for the adapter once (arrival: checkout, configuration exchange,
    // "Info:" and "Adapter plug-in!" logged). Throws CommandFailure, saying
    // why, when no adapter became ready.
    void attach();
    // One tick of tmr1, as the window's timer runs it after the attachment:
    // identifies the servo and, on its plug-in, reads its block and name.
    void pollOnce();

    firmware::ServoProgrammer& core() { return *programmer_; }
    GivenFile& files() { return files_; }
    const InfoLabels& labels() const { return labels_; }
    const EditorPageState& editorPage() const { return editorPage_; }

private:
    std::unique_ptr<link::EnumeratingController> controller_;
    const AdapterChooser* chooser_ = nullptr;
    InfoLabels labels_;
    PollTimerState pollTimer_;
    EditorPageState editorPage_;
    GivenFile files_;
    std::unique_ptr<firmware::ServoProgrammer> programmer_;
};

}  // namespace ps::cli
