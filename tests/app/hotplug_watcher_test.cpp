// The hotplug watcher picks the udev monitor where one can be set up and the
// one-second timer where not.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/hotplug_watcher.h"
#include "link/udev_monitor.h"

namespace ps::app::test {
namespace {

TEST(HotplugWatcherTest, WatchesTheMonitorWhereItCanBeSetUpElseATimer) {
    HotplugWatcher::Source expected = HotplugWatcher::Source::Timer;
#if defined(__linux__)
    try {
        const link::UdevMonitor probe;
        expected = HotplugWatcher::Source::Monitor;
    } catch (const std::runtime_error&) {
        // No netlink access here: the watcher has to fall back.
    }
#endif
    int changes = 0;
    const HotplugWatcher watcher([&] { ++changes; });
    EXPECT_EQ(watcher.source(), expected);
    EXPECT_EQ(changes, 0);  // nothing is reported before a device comes or goes
}

}  // namespace
}  // namespace ps::app::test
