#include "cli/device_session.h"

#include <stdexcept>

#include "cli/cli_error.h"
#include "link/adapter_access.h"
#include "link/hidapi_controller.h"
#include "link/pause.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"

namespace ps::cli {

namespace {

struct ChosenController {
    std::unique_ptr<link::EnumeratingController> controller;
    const AdapterChooser* chooser = nullptr;
};

template <typename Backend, typename... BackendArguments>
ChosenController chosenController(const std::optional<std::string>& devicePath, BackendArguments&&... arguments) {
    auto controller = std::make_unique<ChosenAdapterController<Backend>>(
        devicePath, std::forward<BackendArguments>(arguments)...);
    const AdapterChooser* chooser = &controller->chooser();
    return {std::move(controller), chooser};
}

ChosenController makeController(Simulation* simulation, const std::optional<std::string>& devicePath,
                                const Environment& environment) {
    if (simulation != nullptr) return chosenController<sim::SimController>(devicePath, simulation->adapter());
    if (!environment.hardwareAllowed) {
        throw CommandFailure("Real HID devices are not opened here; use --simulate.");
    }
    try {
        return chosenController<link::HidapiController>(devicePath);
    } catch (const std::runtime_error& error) {
        throw CommandFailure(std::string("Cannot use the USB HID devices: ") + error.what());
    }
}

std::string pathList(const std::vector<link::DeviceInfo>& adapters) {
    std::string list;
    for (const link::DeviceInfo& adapter : adapters) {
        if (!list.empty()) list += ", ";
        list += adapter.path;
    }
    return list;
}

}  // namespace

std::vector<link::DeviceInfo> findAdapters(Simulation* simulation, const Environment& environment) {
    const ChosenController chosen = makeController(simulation, std::nullopt, environment);
    // No listener: the look reports nothing and checks nothing out.
    chosen.controller->refresh();
    return chosen.chooser->adaptersFound();
}

DeviceSession::DeviceSession(Simulation* simulation, const std::optional<std::string>& devicePath,
                             const Environment& environment, link::MessageLog& log,
                             firmware::ConfirmationDialog& confirmation) {
    ChosenController chosen = makeController(simulation, devicePath, environment);
    controller_ = std::move(chosen.controller);
    chooser_ = chosen.chooser;
    // The simulator answers at once: its pauses are recorded, not slept.
    link::PauseFunction pause = simulation != nullptr ? sim::recordingPause(simulation->adapter(), /*sleep=*/false)
                                                      : link::sleepingPause();
    const firmware::FrontEnd frontEnd{log, labels_, pollTimer_, editorPage_, files_, confirmation};
    programmer_ = std::make_unique<firmware::ServoProgrammer>(*controller_, std::move(pause), frontEnd);
}

DeviceSession::~DeviceSession() {
    // The core gives the adapter back before the controller goes.
    programmer_.reset();
}

void DeviceSession::attach() {
    controller_->refresh();
    if (programmer_->state.adapterReady) return;

    if (!chooser_->chosenPath()) {
        if (chooser_->wantedPath()) {
            std::string message = "No programming adapter at " + *chooser_->wantedPath() + ".";
            message += chooser_->adaptersFound().empty() ? " No adapter is attached."
                                                         : " Adapters found: " + pathList(chooser_->adaptersFound()) + ".";
            throw CommandFailure(message + " See program-software-cli list.");
        }
        throw CommandFailure(
            "No programming adapter found. Plug the adapter in; program-software-cli list shows what is found.");
    }
    const link::HidDevice* const device = programmer_->state.hidDevice;
    const link::DeviceError error = device != nullptr ? device->lastError() : link::DeviceError{};
    if (error.accessDenied) {
        throw CommandFailure(link::accessDeniedLine(*chooser_->chosenPath(), error) + "\n" + link::accessDeniedHint());
    }
    throw CommandFailure("The programming adapter at " + *chooser_->chosenPath() +
                         " did not become ready: its configuration could not be read or set up" +
                         (error.text.empty() ? "" : " (" + error.text + ")") +
                         ". Unplug it and plug it in again.");
}

void DeviceSession::pollOnce() { programmer_->session.tmr1Timer(); }

}  // namespace ps::cli
