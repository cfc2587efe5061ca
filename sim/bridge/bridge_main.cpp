// ps-sim-bridge: presents the simulated adapter to this machine's HID stack,
// through /dev/uhid or as a USB gadget, until SIGTERM or SIGINT.
// SIGUSR1 unplugs the adapter, SIGUSR2 plugs it in again. Faults come with
// the simulator state (--state), e.g. {"faults": [{"command": 130, "nth": 40,
// "kind": "unplug"}]} unplugs the adapter at its 40th firmware-line request.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "sim/bridge/adapter_bridge.h"
#include "sim/bridge/gadget_presenter.h"
#include "sim/bridge/uhid_presenter.h"
#include "sim/sim_state_json.h"
#include "sim/simulated_adapter.h"

namespace {

// Blocks the four signals so that they are never delivered asynchronously, and returns a
// descriptor on which they arrive as readable records. The main loop can then wait on signals and
// on the HID device in a single poll.
int blockedSignalsFd() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) {
        sigaddset(&signals, number);
    }
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        throw std::runtime_error(std::string("sigprocmask: ") + std::strerror(errno));
    }
    const int fd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
    }
    return fd;
}

struct Options {
    std::string presentation;
    std::string stateFile;
    std::string saveStateFile;
    std::string controller;
};

int run(const Options& options) {
    // The signals are blocked before any other setup, so a SIGTERM that arrives during setup stays
    // pending and is read by the loop.
    const int signals = blockedSignalsFd();
    ps::sim::SimulatedAdapter adapter(options.stateFile.empty() ? ps::sim::SimState{}
                                                                : ps::sim::loadSimStateFile(options.stateFile));
    adapter.setRecording(false);  // a bridge may run long; nothing reads the record
    const std::string productName = adapter.state().adapter.productName;
    std::unique_ptr<ps::sim::bridge::HidPresenter> presenter;
    if (options.presentation == "uhid") {
        // Any presentation other than "uhid" builds a gadget; main accepts only these two values.
        presenter = std::make_unique<ps::sim::bridge::UhidPresenter>(productName);
    } else {
        presenter = std::make_unique<ps::sim::bridge::GadgetPresenter>(productName, options.controller);
    }
    ps::sim::bridge::AdapterBridge bridge(*presenter, adapter, std::cout);
    std::cout << "bridge: presenting \"" << productName << "\" through " << options.presentation << std::endl;
    // The adapter starts plugged; from then on SIGUSR1 and SIGUSR2 switch it.
    bridge.plug();

    for (;;) {
        // The set is rebuilt on each turn because the presenter's descriptor can change across an
        // unplug and a plug; poll ignores a negative descriptor.
        pollfd waiting[2] = {{signals, POLLIN, 0}, {presenter->fd(), POLLIN, 0}};
        // With no timeout, the loop wakes only for a signal or for data from the host.
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        if ((waiting[0].revents & POLLIN) != 0) {
            signalfd_siginfo received{};
            // A signalfd read returns whole siginfo records, so anything shorter is an error.
            if (::read(signals, &received, sizeof received) != static_cast<ssize_t>(sizeof received)) {
                throw std::runtime_error(std::string("reading signals: ") + std::strerror(errno));
            }
            if (received.ssi_signo == SIGUSR1) {
                bridge.unplug();
            } else if (received.ssi_signo == SIGUSR2) {
                bridge.plug();
            } else {
                // SIGTERM and SIGINT are the only other signals in the set, and either of them
                // ends the loop.
                break;
            }
        }
        // Signals are handled before host data within the same turn.
        if ((waiting[1].revents & POLLIN) != 0) {
            bridge.serviceHost();
        }
    }
    std::cout << "bridge: stopped after " << bridge.answered() << " answered and " << bridge.rejected()
              << " rejected reports" << std::endl;
    // A failing close is only reported and does not change the exit status.
    if (::close(signals) != 0) {
        std::cerr << "ps-sim-bridge: closing the signal descriptor: " << std::strerror(errno) << '\n';
    }
    if (!options.saveStateFile.empty()) {
        // The state is saved only after the loop ends, so the file holds the simulator's state at
        // the moment of stopping.
        ps::sim::saveSimStateFile(adapter.state(), options.saveStateFile);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Presents the simulated servo adapter as a HID device (uhid or USB gadget)."};
    Options options;
    app.add_option("presentation", options.presentation, "uhid or gadget")
        ->required()
        ->check(CLI::IsMember({"uhid", "gadget"}));
    app.add_option("--state", options.stateFile,
                   "simulator state (JSON) to start from, faults included; default: the demo device");
    app.add_option("--save-state", options.saveStateFile, "write the simulator state here when stopped");
    app.add_option("--udc", options.controller, "USB device controller for the gadget (default: the first one)");
    // On bad arguments or --help this macro returns from main before run starts.
    CLI11_PARSE(app, argc, argv);
    try {
        return run(options);
    } catch (const std::exception& exception) {
        std::cerr << "ps-sim-bridge: " << exception.what() << '\n';
        // Every failure in setup or in the loop ends up here with exit status 1; the state is not
        // saved.
        return 1;
    }
}
