/*
 * Builds the two backends. The hardware one stores only a factory: controller() creates the
 * controller on first use, and endDeviceWork() drops both it and the factory. The simulated one
 * builds the adapter first and its controller on it, and stays in place after endDeviceWork().
 */
#include "app/device_backend.h"

#include <stdexcept>

#include "link/hidapi_controller.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"

namespace ps::app {

DeviceBackend::~DeviceBackend() = default;

std::unique_ptr<DeviceBackend> DeviceBackend::hardware() {
    std::unique_ptr<DeviceBackend> backend(new DeviceBackend);
    backend->createController_ = [] { return std::make_unique<link::HidapiController>(); };
    backend->pause_ = link::sleepingPause();
    return backend;
}

link::HidController& DeviceBackend::controller() {
    if (controller_ == nullptr) {
        // After endDeviceWork() cleared the factory, a call ends in this error instead of setting
        // the HID library up again.
        if (!createController_) throw std::logic_error("the HID controller was shut down");
        controller_ = createController_();
    }
    return *controller_;
}

void DeviceBackend::endDeviceWork() {
    if (adapter_ != nullptr) return;
    controller_.reset();
    createController_ = nullptr;
}

std::unique_ptr<DeviceBackend> DeviceBackend::simulated(sim::SimState state, Timing timing) {
    std::unique_ptr<DeviceBackend> backend(new DeviceBackend);
    backend->adapter_ = std::make_unique<sim::SimulatedAdapter>(std::move(state));
    const bool real = timing == Timing::Real;
    // The simulator keeps a record only with Timing::Instant, where the pauses go into that
    // record.
    backend->adapter_->setRecording(!real);
    backend->controller_ = std::make_unique<sim::SimController>(*backend->adapter_);
    backend->pause_ = sim::recordingPause(*backend->adapter_, /*sleep=*/real);
    return backend;
}

}  // namespace ps::app
