#pragma once
// Hotplug signal for the HID controller. On Linux a udev monitor on the hidraw
// subsystem: the front end watches fd() in its event loop and, when it becomes
// readable, calls drain() and, if that reports a change, the controller's
// refresh(). Elsewhere the front end calls refresh() every kHotplugPollInterval.

#include <chrono>
#include <string>

#if defined(__linux__)
struct udev;
struct udev_monitor;
#endif

namespace ps::link {

inline constexpr std::chrono::milliseconds kHotplugPollInterval{1000};

#if defined(__linux__)

// The event source to listen to: "udev" (events after udevd has set up the
// node and its permissions) where udevd runs, "kernel" where it does not.
// udevd runs when its control socket `udevControlPath` exists.
std::string udevEventSource(const std::string& udevControlPath = "/run/udev/control");

class UdevMonitor {
public:
    // Starts listening; throws std::runtime_error when the monitor cannot be set up.
    UdevMonitor();
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // Non-blocking file descriptor, readable when events wait. Owned by the monitor.
    int fd() const;
    // The source chosen by udevEventSource() at construction.
    const std::string& source() const { return source_; }
    // Takes every waiting event; true when a hidraw node was added or removed.
    // Never blocks.
    bool drain();

private:
    void release();

    ::udev* udev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;
    std::string source_;
};

#endif

}  // namespace ps::link
