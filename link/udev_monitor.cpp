/*
 * Watches the kernel's device events for the hidraw subsystem through a libudev netlink monitor
 * and reports whether any node was added or removed. The constructor picks the event source once,
 * then creates the udev context and the monitor, installs the filter and enables receiving, in
 * that order. Any failing step releases what was already made and throws, so a constructed object
 * always holds both handles. drain reads until the non-blocking socket is empty, so one readable
 * signal on fd() is fully consumed.
 */
#include "link/udev_monitor.h"

#if defined(__linux__)

#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace ps::link {

// With the error_code overload, exists does not throw: a permission error sets error and returns
// false.
std::string udevEventSource(const std::string& udevControlPath) {
    std::error_code error;
    const bool udevdRuns = std::filesystem::exists(udevControlPath, error);
    // An unreadable path counts as no udevd: kernel events still arrive.
    return udevdRuns && !error ? "udev" : "kernel";
}

namespace {

// Library calls return negative errno values while errno itself is positive; both become the
// positive code strerror expects, e.g. -13 and 13 give the same text.
[[noreturn]] void fail(const std::string& step, int code) {
    throw std::runtime_error("hotplug monitor: " + step + " failed: " + std::strerror(code < 0 ? -code : code));
}

}  // namespace

UdevMonitor::UdevMonitor() : source_(udevEventSource()) {
    udev_ = udev_new();
    if (udev_ == nullptr) {
        fail("udev_new", errno);
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, source_.c_str());
    if (monitor_ == nullptr) {
        // Saved before release, whose unref calls may overwrite errno before fail reads it.
        const int code = errno;
        release();
        fail("udev_monitor_new_from_netlink(" + source_ + ")", code);
    }
    if (const int result = udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr); result < 0) {
        release();
        fail("udev_monitor_filter_add_match_subsystem_devtype", result);
    }
    if (const int result = udev_monitor_enable_receiving(monitor_); result < 0) {
        release();
        fail("udev_monitor_enable_receiving", result);
    }
}

UdevMonitor::~UdevMonitor() { release(); }

void UdevMonitor::release() {
    // Both return the remaining reference (null once freed); nothing to check.
    if (monitor_ != nullptr) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
    if (udev_ != nullptr) {
        udev_unref(udev_);
        udev_ = nullptr;
    }
}

int UdevMonitor::fd() const { return udev_monitor_get_fd(monitor_); }

bool UdevMonitor::drain() {
    bool changed = false;
    // The monitor's socket is non-blocking: null means no more events.
    while (udev_device* const device = udev_monitor_receive_device(monitor_)) {
        const char* const action = udev_device_get_action(device);
        if (action != nullptr) {
            const std::string_view name(action);
            // Other actions, such as change or bind, are consumed but not reported.
            if (name == "add" || name == "remove") {
                changed = true;
            }
        }
        udev_device_unref(device);
    }
    return changed;
}

}  // namespace ps::link

#endif
