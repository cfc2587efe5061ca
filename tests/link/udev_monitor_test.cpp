/*
 * Checks on Linux that udevEventSource answers "kernel" while the given control path is absent and
 * "udev" once a file exists there. It also checks that a UdevMonitor offers a nonnegative
 * descriptor, reports the same source as udevEventSource with its default path, and drains to
 * false when no device events are pending.
 */
#include "link/udev_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#if defined(__linux__)

namespace ps::link {
namespace {

TEST(UdevEventSource, FollowsWhetherUdevdRuns) {
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "ps_udev_source_test";
    std::filesystem::create_directories(directory);
    const std::filesystem::path control = directory / "control";
    // Removed first so that a file left by an earlier run cannot make the first check see udev.
    std::filesystem::remove(control);

    EXPECT_EQ(udevEventSource(control.string()), "kernel");
    std::ofstream(control).put('\n');
    EXPECT_EQ(udevEventSource(control.string()), "udev");

    std::filesystem::remove_all(directory);
}

TEST(UdevMonitor, OffersAPollableDescriptorAndDrainsWithoutBlocking) {
    UdevMonitor monitor;
    EXPECT_GE(monitor.fd(), 0);
    EXPECT_EQ(monitor.source(), udevEventSource());
    // Nothing is plugged in during the test; drain() must return at once.
    EXPECT_FALSE(monitor.drain());
}

}  // namespace
}  // namespace ps::link

#endif
