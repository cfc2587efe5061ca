/*
 * Opens a programming session on one adapter, either simulated or real through hidapi, and brings
 * it to the point where a command can use the servo. makeController picks the backend and keeps
 * raw pointers to its chooser and simulator parts. The DeviceSession constructor hands the
 * controller, a pause function and a front-end to firmware::ServoProgrammer, whose state attach
 * and waitForServo then read. attach either refreshes once and explains why the adapter is not
 * ready, or, with --wait, loops refresh, poll and sleep until the servo is present, the deadline
 * passes, an interrupt arrives or the simulator's script runs out.
 */
#include "cli/device_session.h"

#if defined(_WIN32)
#include <thread>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "cli/cli_error.h"
#include "link/adapter_access.h"
#include "link/hidapi_controller.h"
#include "link/pause.h"
#include "link/udev_monitor.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"

namespace ps::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The window polls the servo every 300 ms: a servo shows up no faster.
constexpr std::chrono::milliseconds kPollInterval{300};

// chooser and simController point into the object that controller owns, so they stay valid only as
// long as that controller does; simController is null for real hardware.
struct ChosenController {
    std::unique_ptr<link::EnumeratingController> controller;
    const AdapterChooser* chooser = nullptr;
    sim::SimController* simController = nullptr;
};

ChosenController makeController(Simulation* simulation, const SessionTarget& target,
                                const Environment& environment) {
    if (simulation != nullptr) {
        // A session for one path of several touches only that adapter, so
        // that sessions on other threads never share one.
        std::vector<sim::NamedSimAdapter> adapters = simulation->namedAdapters();
        // A path that names no simulated adapter keeps the whole list, and the chooser then looks
        // for that path among all of them.
        if (target.devicePath) {
            if (const std::optional<sim::NamedSimAdapter> one = simulation->adapterAt(*target.devicePath)) {
                adapters = {*one};
            }
        }
        auto controller = std::make_unique<ChosenAdapterController<sim::SimController>>(target.devicePath,
                                                                                         target.trace, adapters);
        // The pointers are taken before the controller is moved into the result, because
        // controller is empty after the move.
        ChosenController chosen{nullptr, &controller->chooser(), &controller->backend()};
        chosen.controller = std::move(controller);
        return chosen;
    }
    if (!environment.hardwareAllowed) {
        throw CommandFailure("Real HID devices are not opened here; use --simulate.");
    }
    try {
        // hidapi starts up once per process and not thread-safely: sessions
        // of --device all create their controllers one at a time.
        static std::mutex startUp;
        const std::lock_guard<std::mutex> lock(startUp);
        auto controller = std::make_unique<ChosenAdapterController<link::HidapiController>>(target.devicePath,
                                                                                              target.trace);
        ChosenController chosen{nullptr, &controller->chooser(), nullptr};
        chosen.controller = std::move(controller);
        return chosen;
    } catch (const std::runtime_error& error) {
        // Start-up failures arrive as runtime_error; as CommandFailure they end the run with exit
        // status failure.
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

std::string secondsText(std::chrono::milliseconds wait) {
    // Rounds to tenths of a second and drops a zero tenth: 1500 ms gives '1.5', 30000 ms gives
    // '30', and 1449 ms gives 14 tenths, '1.4'.
    const auto tenths = (wait.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text;
}

}  // namespace

std::vector<link::DeviceInfo> findAdapters(Simulation* simulation, const Environment& environment) {
    const ChosenController chosen = makeController(simulation, SessionTarget{}, environment);
    // No listener: the look reports nothing and checks nothing out.
    chosen.controller->refresh();
    return chosen.chooser->adaptersFound();
}

DeviceSession::DeviceSession(Simulation* simulation, const SessionTarget& target, const Environment& environment,
                             link::MessageLog& log, firmware::ConfirmationDialog& confirmation)
    : environment_(environment), target_(target) {
    ChosenController chosen = makeController(simulation, target, environment);
    controller_ = std::move(chosen.controller);
    chooser_ = chosen.chooser;
    simController_ = chosen.simController;
    // The simulator answers at once: its pauses are recorded, and slept
    // only where the environment asks for the real timing.
    link::PauseFunction pause = link::sleepingPause();
    // With several simulated adapters, the pauses are recorded on the one the device path names;
    // otherwise they go to the simulation's default adapter.
    if (simulation != nullptr) {
        sim::SimulatedAdapter& adapter =
            target.devicePath && simulation->adapterAt(*target.devicePath)
                ? *simulation->adapterAt(*target.devicePath)->adapter
                : simulation->adapter();
        pause = sim::recordingPause(adapter, environment.simulatorSleeps);
    }
    const firmware::FrontEnd frontEnd{log, labels_, pollTimer_, editorPage_, files_, confirmation};
    programmer_ = std::make_unique<firmware::ServoProgrammer>(*controller_, std::move(pause), frontEnd);
}

// Resetting programmer_ first fixes the order, whatever order the members are declared in.
DeviceSession::~DeviceSession() {
    // The core gives the adapter back before the controller goes.
    programmer_.reset();
}

void DeviceSession::attach() {
    if (target_.wait) {
        // milliseconds::max() from a bare --wait means no deadline; adding it to now would
        // overflow, so it is never added.
        const bool forever = *target_.wait == std::chrono::milliseconds::max();
        std::optional<Clock::time_point> deadline;
        if (!forever) deadline = Clock::now() + *target_.wait;
        // Waits for the servo to be present. The result chooses the message, and settled comes
        // only from a simulator whose script has no more steps.
        const WaitResult result = waitForServo(true, deadline);
        if (result == WaitResult::ready) return;
        if (result == WaitResult::interrupted) throw CommandFailure("Interrupted while waiting for a servo.");
        const std::string waited = result == WaitResult::settled
                                       ? "The simulated adapter's script is over"
                                       : "No servo appeared within " + secondsText(*target_.wait) + " s";
        // Two failures are told apart: no adapter ever became ready, or an adapter became ready
        // but has no recognised servo.
        if (!programmer_->state.adapterReady) {
            throw CommandFailure(waited + ": no programming adapter became ready" +
                                 (chooser_->wantedPath() ? " at " + *chooser_->wantedPath() : std::string()) +
                                 ". Plug the adapter in, or wait longer with --wait=SECONDS.");
        }
        throw CommandFailure(waited + ": the adapter " + chooser_->chosenPath().value_or("") +
                             " is ready, but no servo it recognises is plugged into it.");
    }
    // Without --wait, one refresh decides, and servo presence is not checked here.
    controller_->refresh();
    if (programmer_->state.adapterReady) return;
    failAttachment();
}

void DeviceSession::failAttachment() {
    // No path was chosen: either the --device path matched no adapter, in which case the adapters
    // found are listed, or no adapter is attached at all.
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
    // Without a HID device object a default DeviceError is used, with no access flag and empty
    // text, so the generic message follows.
    const link::DeviceError error = device != nullptr ? device->lastError() : link::DeviceError{};
    if (error.accessDenied) {
        throw CommandFailure(link::accessDeniedLine(*chooser_->chosenPath(), error) + "\n" + link::accessDeniedHint());
    }
    throw CommandFailure("The programming adapter at " + *chooser_->chosenPath() +
                         " did not become ready: its configuration could not be read or set up" +
                         (error.text.empty() ? "" : " (" + error.text + ")") +
                         ". Unplug it and plug it in again.");
}

// waitForServo calls this after each refresh while the adapter is ready, before it reads
// servoPresent.
void DeviceSession::pollOnce() { programmer_->session.tmr1Timer(); }

// present selects what is awaited: the servo plugged in or removed. Each turn refreshes, polls and
// checks, then sleeps until the earliest moment something can change: the deadline, the
// simulator's next script step, 300 ms while the adapter is ready, or the hotplug interval
// otherwise.
DeviceSession::WaitResult DeviceSession::waitForServo(bool present, std::optional<Clock::time_point> deadline) {
    for (;;) {
        controller_->refresh();
        if (programmer_->state.adapterReady) pollOnce();
        if (programmer_->state.adapterReady && programmer_->state.servoPresent == present) return WaitResult::ready;
        if (environment_.interrupted && environment_.interrupted()) return WaitResult::interrupted;
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline) return WaitResult::timedOut;

        // The next moment anything can have changed.
        std::optional<Clock::time_point> wake = deadline;
        const auto earlier = [&wake](Clock::time_point moment) {
            if (!wake || moment < *wake) wake = moment;
        };
        if (simController_ != nullptr) {
            // The simulator says when its script changes something.
            const std::optional<Clock::time_point> next = simController_->nextScriptStepAt();
            // A simulator with no further steps and no deadline would never change again, so the
            // wait ends as settled instead of sleeping forever.
            if (!next && !deadline) return WaitResult::settled;
            if (next) earlier(*next);
        } else if (programmer_->state.adapterReady) {
            earlier(now + kPollInterval);
        } else {
            earlier(now + link::kHotplugPollInterval);  // the hotplug monitor usually wakes us earlier
        }
        // wake is always set here, either by the deadline or by one of the three branches above.
        sleepUntil(*wake);
    }
}

void DeviceSession::sleepUntil(Clock::time_point wake) {
#if defined(_WIN32)
    // No descriptors to wait on: short sleeps, so that Ctrl+C ends a wait soon.
    while (Clock::now() < wake) {
        if (environment_.interrupted && environment_.interrupted()) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(wake - Clock::now(), std::chrono::milliseconds(50)));
    }
#else
    std::vector<pollfd> watched;
    if (environment_.interruptFd >= 0) watched.push_back({environment_.interruptFd, POLLIN, 0});
#if defined(__linux__)
    // The udev monitor is created on the first sleep, once only and only for real hardware; if it
    // cannot be made, the wait falls back to re-enumerating at the hotplug interval.
    if (simController_ == nullptr && !hotplugTried_) {
        hotplugTried_ = true;
        try {
            hotplug_ = std::make_unique<link::UdevMonitor>();
        } catch (const std::runtime_error&) {
            hotplug_.reset();  // re-enumeration every second instead
        }
    }
    if (hotplug_) watched.push_back({hotplug_->fd(), POLLIN, 0});
#endif
    // The wait is rounded up so that it never ends just before wake and spins. It is capped at 60
    // s, and waitForServo's loop sleeps again if poll returns early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
    const int timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
    // With nothing to watch, poll simply sleeps for the timeout; a ready descriptor ends the sleep
    // early.
    const int ready = ::poll(watched.data(), watched.size(), timeout);
#if defined(__linux__)
    // The pending hotplug events are read off so that the next poll does not return at once for
    // the same events.
    if (ready > 0 && hotplug_) hotplug_->drain();
#endif
    (void)ready;
#endif
}

}  // namespace ps::cli
