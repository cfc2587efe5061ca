// exchange_bench: request/reply exchanges per second through the tool's HID
// device interface, either on the hidapi backend (the adapter as the kernel
// presents it) or on the simulator in-process, the reference. Each exchange
// is one identify request written and its 64-byte reply read.
//
//   exchange_bench LABEL COUNT               hidapi, the attached adapter
//   exchange_bench LABEL COUNT --in-process  the simulated adapter in-process

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "common/open_values.h"
#include "link/hidapi_controller.h"
#include "link/report.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"

namespace {

using ps::link::HidController;
using ps::link::HidDevice;

// Runs `count` exchanges; false (with a message) at the first that fails.
bool exchange(HidDevice& device, long count) {
    ps::link::Report request{};
    request[ps::link::block_request::kReportId] = ps::link::kReportId;
    request[ps::link::block_request::kCommand] = static_cast<std::uint8_t>(ps::link::Command::Identify);
    request[ps::link::block_request::kLength] = 4;
    ps::link::Report reply{};
    for (long index = 0; index < count; ++index) {
        if (!device.writeReport(request) || !device.readReport(reply) || reply[ps::link::reply::kAck] != 1) {
            std::printf("VM-BENCH: exchange %ld failed\n", index + 1);
            return false;
        }
    }
    return true;
}

bool measure(const std::string& label, HidController& controller, long count) {
    controller.refresh();
    HidDevice* device =
        controller.checkOutById(ps::open_values::kAdapterVendorId, ps::open_values::kAdapterProductId);
    if (device == nullptr) {
        std::printf("VM-BENCH: %s: no adapter attached\n", label.c_str());
        return false;
    }
    // The first exchanges open the device: not timed.
    if (!exchange(*device, 10)) {
        controller.checkIn(device);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool completed = exchange(*device, count);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    controller.checkIn(device);
    if (completed) {
        std::printf("VM-BENCH: %-12s %7ld exchanges in %8.1f ms: %10.0f exchanges/s\n", label.c_str(), count,
                    elapsed.count() * 1000.0, static_cast<double>(count) / elapsed.count());
    }
    return completed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string_view(argv[3]) != "--in-process")) {
        std::fprintf(stderr, "usage: exchange_bench LABEL COUNT [--in-process]\n");
        return 2;
    }
    const std::string label = argv[1];
    const long count = std::atol(argv[2]);
    if (count <= 0) {
        std::fprintf(stderr, "exchange_bench: COUNT must be positive\n");
        return 2;
    }
    try {
        if (argc == 4) {
            ps::sim::SimulatedAdapter adapter;
            adapter.setRecording(false);
            ps::sim::SimController controller(adapter);
            return measure(label, controller, count) ? 0 : 1;
        }
        ps::link::HidapiController controller;
        return measure(label, controller, count) ? 0 : 1;
    } catch (const std::exception& exception) {
        std::printf("VM-BENCH: %s: %s\n", label.c_str(), exception.what());
        return 1;
    }
}
