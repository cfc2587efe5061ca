#pragma once
// A HID controller whose devices are the simulated adapter and, for the
// tests and the demo, two unrelated HID devices: a keyboard and a device with
// the adapter's vendor id but another product id. Plugging and unplugging
// changes what is attached at once; the notifications come with the next
// refresh(), as with a real hotplug monitor.

#include <cstdint>

#include "link/enumerating_controller.h"
#include "sim/simulated_adapter.h"

namespace ps::sim {

inline constexpr std::uint16_t kKeyboardVendorId = 0xFEED;
inline constexpr std::uint16_t kKeyboardProductId = 0x0001;
inline constexpr std::uint16_t kVendorOnlyProductId = 0x0001;

class SimController : public link::EnumeratingController {
public:
    // `adapter` must outlive the controller.
    explicit SimController(SimulatedAdapter& adapter);
    ~SimController() override;

    SimulatedAdapter& adapter() { return adapter_; }

    void plugAdapter() { adapter_.plug(); }
    void unplugAdapter() { adapter_.unplug(); }
    void plugKeyboard();
    void unplugKeyboard() { keyboardPresent_ = false; }
    void plugVendorOnlyDevice();
    void unplugVendorOnlyDevice() { vendorOnlyPresent_ = false; }

protected:
    std::vector<link::DeviceInfo> enumerate() override;
    std::unique_ptr<link::EnumeratedDevice> createDevice(const link::DeviceInfo& info) override;

private:
    SimulatedAdapter& adapter_;
    bool keyboardPresent_ = false;
    bool vendorOnlyPresent_ = false;
    // Each plug-in gets a path of its own, so a re-plug between two refreshes
    // is still seen as a new device.
    int keyboardPlugs_ = 0;
    int vendorOnlyPlugs_ = 0;
};

}  // namespace ps::sim
