#pragma once
// Which programming adapter a run of the command line works with: the one at
// --device PATH, or the first one found. The HID controller of the run sees
// only that adapter, so the attachment cannot take another one and a second
// adapter does not re-run the attachment.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/exchange_trace.h"
#include "link/device_enumeration.h"
#include "link/enumerating_controller.h"

namespace ps::cli {

class AdapterChooser {
public:
    // `wantedPath`: the device path given with --device, or nothing.
    explicit AdapterChooser(std::optional<std::string> wantedPath);

    // From one enumeration: the chosen adapter alone (nothing when there is
    // none). The first call chooses; later calls keep that path.
    std::vector<link::DeviceInfo> select(const std::vector<link::DeviceInfo>& devices);

    // The programming adapters of the last enumeration (one entry per path).
    const std::vector<link::DeviceInfo>& adaptersFound() const { return adapters_; }
    const std::optional<std::string>& chosenPath() const { return chosen_; }
    const std::optional<std::string>& wantedPath() const { return wanted_; }

private:
    std::optional<std::string> wanted_;
    std::optional<std::string> chosen_;
    std::vector<link::DeviceInfo> adapters_;
};

// A controller backend (hidapi or the simulator) narrowed to the adapter its
// chooser picks; with a trace stream (-v) every exchange is written to it.
template <typename Backend>
class ChosenAdapterController final : public Backend {
public:
    template <typename... BackendArguments>
    explicit ChosenAdapterController(std::optional<std::string> wantedPath, std::ostream* trace,
                                     BackendArguments&&... arguments)
        : Backend(std::forward<BackendArguments>(arguments)...), chooser_(std::move(wantedPath)), trace_(trace) {}

    const AdapterChooser& chooser() const { return chooser_; }
    Backend& backend() { return *this; }

protected:
    std::vector<link::DeviceInfo> enumerate() override { return chooser_.select(Backend::enumerate()); }
    std::unique_ptr<link::EnumeratedDevice> createDevice(const link::DeviceInfo& info) override {
        std::unique_ptr<link::EnumeratedDevice> device = Backend::createDevice(info);
        if (trace_ == nullptr) return device;
        return std::make_unique<TracedDevice>(std::move(device), *trace_);
    }

private:
    AdapterChooser chooser_;
    std::ostream* trace_;
};

}  // namespace ps::cli
