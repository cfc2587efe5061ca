#include "sim/sim_controller.h"

#include <string>

#include "common/open_values.h"

namespace ps::sim {

namespace {

const std::string kAdapterPathPrefix = "sim:adapter#";

// An unrelated device: it never answers the adapter's reports.
class SimOtherDevice : public link::EnumeratedDevice {
public:
    using EnumeratedDevice::EnumeratedDevice;
    bool writeReport(const link::Report&) override { return false; }
    bool readReport(link::Report&) override { return false; }
};

// The adapter as one plug-in of it: dead once unplugged, even after a re-plug.
class SimAdapterDevice : public link::EnumeratedDevice {
public:
    SimAdapterDevice(link::DeviceInfo info, SimulatedAdapter& adapter)
        : EnumeratedDevice(std::move(info)), adapter_(adapter), generation_(adapter.generation()) {}

    bool writeReport(const link::Report& report) override {
        if (!alive() || !opened()) {
            return false;
        }
        adapter_.discardPendingReplies();
        return adapter_.writeRequest(report);
    }
    bool readReport(link::Report& report) override {
        if (!alive() || !opened()) {
            return false;
        }
        return adapter_.readReply(report);
    }
    link::DeviceError lastError() const override { return error_; }

private:
    // The node's permissions as hidapi would meet them, in its words.
    bool opened() {
        error_ = {};
        if (!adapter_.state().adapter.accessDenied) return true;
        error_ = {true, "Failed to open a device with path '" + path() + "': Permission denied"};
        return false;
    }

    bool alive() const { return !gone() && adapter_.present() && adapter_.generation() == generation_; }

    SimulatedAdapter& adapter_;
    std::uint64_t generation_;
    link::DeviceError error_;
};

}  // namespace

SimController::SimController(SimulatedAdapter& adapter) : adapter_(adapter) {}

SimController::~SimController() { releaseAllDevices(); }

void SimController::plugKeyboard() {
    if (!keyboardPresent_) {
        keyboardPresent_ = true;
        ++keyboardPlugs_;
    }
}

void SimController::plugVendorOnlyDevice() {
    if (!vendorOnlyPresent_) {
        vendorOnlyPresent_ = true;
        ++vendorOnlyPlugs_;
    }
}

std::vector<link::DeviceInfo> SimController::enumerate() {
    std::vector<link::DeviceInfo> devices;
    if (adapter_.present()) {
        devices.push_back({kAdapterPathPrefix + std::to_string(adapter_.generation()), open_values::kAdapterVendorId,
                           open_values::kAdapterProductId, adapter_.state().adapter.productName});
    }
    if (keyboardPresent_) {
        devices.push_back({"sim:keyboard#" + std::to_string(keyboardPlugs_), kKeyboardVendorId, kKeyboardProductId,
                           "Simulated Keyboard"});
    }
    if (vendorOnlyPresent_) {
        devices.push_back({"sim:vendor-only#" + std::to_string(vendorOnlyPlugs_), open_values::kAdapterVendorId,
                           kVendorOnlyProductId, "Simulated Other Device"});
    }
    return devices;
}

std::unique_ptr<link::EnumeratedDevice> SimController::createDevice(const link::DeviceInfo& info) {
    if (info.path.starts_with(kAdapterPathPrefix)) {
        return std::make_unique<SimAdapterDevice>(info, adapter_);
    }
    return std::make_unique<SimOtherDevice>(info);
}

}  // namespace ps::sim
