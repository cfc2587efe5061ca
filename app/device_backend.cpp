#include "app/device_backend.h"

#include "link/hidapi_controller.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"

namespace ps::app {

DeviceBackend::~DeviceBackend() = default;

std::unique_ptr<DeviceBackend> DeviceBackend::hardware() {
    std::unique_ptr<DeviceBackend> backend(new DeviceBackend);
    backend->controller_ = std::make_unique<link::HidapiController>();
    backend->pause_ = link::sleepingPause();
    return backend;
}

std::unique_ptr<DeviceBackend> DeviceBackend::simulated(sim::SimState state, Timing timing) {
    std::unique_ptr<DeviceBackend> backend(new DeviceBackend);
    backend->adapter_ = std::make_unique<sim::SimulatedAdapter>(std::move(state));
    const bool real = timing == Timing::Real;
    backend->adapter_->setRecording(!real);
    backend->controller_ = std::make_unique<sim::SimController>(*backend->adapter_);
    backend->pause_ = sim::recordingPause(*backend->adapter_, /*sleep=*/real);
    return backend;
}

}  // namespace ps::app
