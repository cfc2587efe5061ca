#pragma once
// A HID controller whose devices are the simulated adapter and, for the
// tests and the demo, two unrelated HID devices: a keyboard and a device with
// the adapter's vendor id but another product id. Plugging and unplugging
// changes what is attached at once; the notifications come with the next
// refresh(), as with a real hotplug monitor.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/enumerating_controller.h"
#include "sim/simulated_adapter.h"

namespace ps::sim {

inline constexpr std::uint16_t kKeyboardVendorId = 0xFEED;
inline constexpr std::uint16_t kKeyboardProductId = 0x0001;
inline constexpr std::uint16_t kVendorOnlyProductId = 0x0001;

// An adapter among several, with the path prefix its plug-ins are named by.
struct NamedSimAdapter {
    SimulatedAdapter* adapter = nullptr;
    std::string pathPrefix;
};

// The path prefix of the adapter at `index` ("sim:adapter#" for a state of
// one adapter, "sim:adapter1#", "sim:adapter2#" ... among several).
std::string simAdapterPathPrefix(std::size_t index, bool several);

class SimController : public link::EnumeratingController {
public:
    // `adapter` must outlive the controller.
    explicit SimController(SimulatedAdapter& adapter);
    // Several adapters, each under its own prefix; they must outlive it.
    explicit SimController(std::vector<NamedSimAdapter> adapters);
    ~SimController() override;

    // The first adapter.
    SimulatedAdapter& adapter() { return *adapters_.front().adapter; }
    // When the next scripted step of any adapter is due, if one is left.
    std::optional<std::chrono::steady_clock::time_point> nextScriptStepAt() const;

    void plugAdapter() { adapter().plug(); }
    void unplugAdapter() { adapter().unplug(); }
    void plugKeyboard();
    void unplugKeyboard() { keyboardPresent_ = false; }
    void plugVendorOnlyDevice();
    void unplugVendorOnlyDevice() { vendorOnlyPresent_ = false; }

protected:
    std::vector<link::DeviceInfo> enumerate() override;
    std::unique_ptr<link::EnumeratedDevice> createDevice(const link::DeviceInfo& info) override;

private:
    std::vector<NamedSimAdapter> adapters_;
    bool keyboardPresent_ = false;
    bool vendorOnlyPresent_ = false;
    // Each plug-in gets a path of its own, so a re-plug between two refreshes
    // is still seen as a new device.
    int keyboardPlugs_ = 0;
    int vendorOnlyPlugs_ = 0;
};

}  // namespace ps::sim
