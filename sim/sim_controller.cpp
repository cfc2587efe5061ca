/*
 * Serves simulated HID devices to the enumerating controller: each present adapter under a path of
 * its prefix plus its plug generation, and the keyboard and vendor-only device while plugged.
 * createDevice() maps a path back to its adapter by prefix, and the device it returns checks on
 * every report that the adapter is still present and in the generation it was opened in, so a
 * handle from before an unplug stays dead.
 */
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

    // advanceScript() runs first so a scripted step already due takes effect before liveness is
    // checked.
    bool writeReport(const link::Report& report) override {
        adapter_.advanceScript();
        if (!alive() || !opened()) {
            return false;
        }
        // Replies still waiting from an earlier request are dropped so the next read answers this
        // request.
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
        // Cleared on each check so lastError() reports only the latest denial.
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

// Index 0 among several gives "sim:adapter1#"; the trailing # keeps that prefix from matching
// paths of "sim:adapter10#".
std::string simAdapterPathPrefix(std::size_t index, bool several) {
    return several ? "sim:adapter" + std::to_string(index + 1) + "#" : kAdapterPathPrefix;
}

SimController::SimController(SimulatedAdapter& adapter) : adapters_{{&adapter, kAdapterPathPrefix}} {}

SimController::SimController(std::vector<NamedSimAdapter> adapters) : adapters_(std::move(adapters)) {}

std::optional<std::chrono::steady_clock::time_point> SimController::nextScriptStepAt() const {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const NamedSimAdapter& named : adapters_) {
        const auto due = named.adapter->nextScriptStepAt();
        // Keeps the earliest due time; adapters with no step left are skipped.
        if (due && (!next || *due < *next)) {
            next = due;
        }
    }
    return next;
}

SimController::~SimController() { releaseAllDevices(); }

void SimController::plugKeyboard() {
    // Plugging what is already plugged changes nothing, so its path stays the same.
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
    for (const NamedSimAdapter& named : adapters_) {
        SimulatedAdapter& adapter = *named.adapter;
        adapter.advanceScript();
        if (adapter.present()) {
            // The path ends in the adapter's generation, e.g. "sim:adapter#3", so each re-plug
            // yields a new path.
            devices.push_back({named.pathPrefix + std::to_string(adapter.generation()), open_values::kAdapterVendorId,
                               open_values::kAdapterProductId, adapter.state().adapter.productName});
        }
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
    for (const NamedSimAdapter& named : adapters_) {
        // Paths of the keyboard and the vendor-only device match no adapter prefix and fall
        // through to SimOtherDevice.
        if (info.path.starts_with(named.pathPrefix)) {
            return std::make_unique<SimAdapterDevice>(info, *named.adapter);
        }
    }
    return std::make_unique<SimOtherDevice>(info);
}

}  // namespace ps::sim
