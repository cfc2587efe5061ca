// hotplug_check: the tool's hotplug path against a real kernel. Holds the
// adapter like the GUI does, has the bridge (PID given) unplug and re-plug
// it, and checks that the udev monitor wakes the controller so that the
// removal and the arrival are each reported within one second, and that the
// arrived adapter answers.
//
//   hotplug_check BRIDGE_PID   exit 0 when both were seen in time

#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/open_values.h"
#include "link/hidapi_controller.h"
#include "link/report.h"
#include "link/udev_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;
using ps::link::HidDevice;

constexpr std::chrono::milliseconds kAllowed{1000};

bool isAdapter(const HidDevice& device) {
    return device.vendorId() == ps::open_values::kAdapterVendorId &&
           device.productId() == ps::open_values::kAdapterProductId;
}

// Holds the adapter between its arrival and its unplug, as the window does.
class AdapterHolder : public ps::link::HidControllerListener {
public:
    explicit AdapterHolder(ps::link::HidController& controller) : controller_(controller) {}

    void onArrival(HidDevice& device) override {
        if (isAdapter(device) && held_ == nullptr) {
            held_ = controller_.checkOutById(device.vendorId(), device.productId());
            ++arrivals_;
        }
    }
    void onDeviceUnplug(HidDevice& device) override {
        if (&device == held_) {
            controller_.checkIn(held_);
            held_ = nullptr;
            ++unplugs_;
        }
    }

    HidDevice* held() const { return held_; }
    int arrivals() const { return arrivals_; }
    int unplugs() const { return unplugs_; }

private:
    ps::link::HidController& controller_;
    HidDevice* held_ = nullptr;
    int arrivals_ = 0;
    int unplugs_ = 0;
};

// Waits on the monitor until `seen` holds or `allowed` has passed since `start`.
template <typename Seen>
bool awaitChange(ps::link::UdevMonitor& monitor, ps::link::HidController& controller, Clock::time_point start,
                 Seen seen) {
    while (!seen()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + kAllowed - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waiting{monitor.fd(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready > 0 && monitor.drain()) {
            controller.refresh();
        }
    }
    return true;
}

long millisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

int check(pid_t bridge) {
    ps::link::HidapiController controller;
    AdapterHolder holder(controller);
    controller.setListener(&holder);
    ps::link::UdevMonitor monitor;
    std::printf("hotplug: monitor on the \"%s\" source\n", monitor.source().c_str());
    controller.refresh();
    if (holder.held() == nullptr) {
        std::printf("hotplug: FAIL the adapter was not reported at start\n");
        return 1;
    }

    auto start = Clock::now();
    if (::kill(bridge, SIGUSR1) != 0) {
        std::perror("hotplug: kill");
        return 1;
    }
    if (!awaitChange(monitor, controller, start, [&] { return holder.unplugs() == 1; })) {
        std::printf("hotplug: FAIL removal not reported within %lld ms\n", static_cast<long long>(kAllowed.count()));
        return 1;
    }
    std::printf("hotplug: removal reported after %ld ms\n", millisecondsSince(start));

    start = Clock::now();
    if (::kill(bridge, SIGUSR2) != 0) {
        std::perror("hotplug: kill");
        return 1;
    }
    if (!awaitChange(monitor, controller, start, [&] { return holder.arrivals() == 2; })) {
        std::printf("hotplug: FAIL arrival not reported within %lld ms\n", static_cast<long long>(kAllowed.count()));
        return 1;
    }
    std::printf("hotplug: arrival reported after %ld ms\n", millisecondsSince(start));

    // The arrived adapter is usable at once: one identify exchange.
    ps::link::Report request{};
    request[ps::link::block_request::kReportId] = ps::link::kReportId;
    request[ps::link::block_request::kCommand] = static_cast<std::uint8_t>(ps::link::Command::Identify);
    request[ps::link::block_request::kLength] = 4;
    ps::link::Report reply{};
    HidDevice* device = holder.held();
    if (device == nullptr || !device->writeReport(request) || !device->readReport(reply) ||
        reply[ps::link::reply::kAck] != 1) {
        std::printf("hotplug: FAIL the re-plugged adapter did not answer\n");
        return 1;
    }
    controller.checkIn(device);
    std::printf("hotplug: the re-plugged adapter answers\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hotplug_check BRIDGE_PID\n");
        return 2;
    }
    try {
        return check(static_cast<pid_t>(std::atol(argv[1])));
    } catch (const std::exception& exception) {
        std::printf("hotplug: FAIL %s\n", exception.what());
        return 1;
    }
}
