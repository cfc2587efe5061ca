#pragma once
// What the window's core runs on: a HID controller and the pause function
// between exchanges.
//
//  - hardware(): the platform's HID library; pauses sleep. Devices come and
//    go on their own, so the window watches for hotplug (app/hotplug_watcher.h).
//    The library is set up by the first controller() call and shut down by
//    endDeviceWork(), both on the device worker's thread, so that every call
//    into it is made on that one thread.
//  - simulated(): the simulated adapter with its servo (sim/). Nothing comes
//    or goes unless a test plugs or unplugs it, so one refresh at start is
//    enough. With Timing::Real the pauses really wait (the demo keeps the
//    real timing) and the simulator keeps no record, which would otherwise
//    grow by every poll tick of a long run; with Timing::Instant (tests) the
//    pauses only go into the simulator's record.
//
// The backend owns the controller and, when simulated, the adapter, which
// outlives the controller. The window owns the backend and destroys its core
// first, so every device object is checked in before the controller goes.

#include <functional>
#include <memory>
#include <utility>

#include "firmware/random_byte_source.h"
#include "link/hid_device.h"
#include "link/pause.h"
#include "sim/sim_state.h"
#include "sim/simulated_adapter.h"

namespace ps::app {

class DeviceBackend {
public:
    enum class Timing { Real, Instant };

    // Nothing is set up yet: see controller().
    static std::unique_ptr<DeviceBackend> hardware();
    static std::unique_ptr<DeviceBackend> simulated(sim::SimState state, Timing timing);

    ~DeviceBackend();
    DeviceBackend(const DeviceBackend&) = delete;
    DeviceBackend& operator=(const DeviceBackend&) = delete;

    // The first call creates a hardware controller; it throws
    // std::runtime_error when the HID library cannot be initialised, and
    // std::logic_error after endDeviceWork() ended it.
    link::HidController& controller();
    // Shuts a hardware controller down (every device checked in before); the
    // simulated one stays for its state to be read. Call on the thread that
    // used the controller.
    void endDeviceWork();
    const link::PauseFunction& pause() const { return pause_; }
    // The firmware update's random bytes: standardRandomBytes() unless a
    // test sets a reproducible source (before the window is built on it).
    const firmware::RandomByteSource& randomBytes() const { return randomBytes_; }
    void setRandomBytes(firmware::RandomByteSource source) { randomBytes_ = std::move(source); }
    // The simulated adapter, or nullptr on hardware.
    sim::SimulatedAdapter* simulatedAdapter() { return adapter_.get(); }
    // True when devices are plugged and unplugged by the user and a hotplug
    // source has to watch for it.
    bool needsHotplugWatch() const { return adapter_ == nullptr; }

private:
    DeviceBackend() = default;

    // Declared before the controller: destroyed after it.
    std::unique_ptr<sim::SimulatedAdapter> adapter_;
    std::unique_ptr<link::HidController> controller_;
    std::function<std::unique_ptr<link::HidController>()> createController_;
    link::PauseFunction pause_;
    firmware::RandomByteSource randomBytes_ = firmware::standardRandomBytes();
};

}  // namespace ps::app
