// An adapter that is attached but may not be opened: the hidapi backend tells
// a denied open apart from other failures and keeps hidapi's own text, and
// the window's notice and the hints say what to do.

#include "link/adapter_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>

#include "common/open_values.h"
#include "link/adapter_attachment.h"
#include "link/hidapi_controller.h"
#include "link/report_transport.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"
#include "tests/support/recorders.h"

namespace ps::link {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The backend's device objects, made for any path (no enumeration).
class PathController : public HidapiController {
public:
    using HidapiController::createDevice;
};

// The error after the first transfer on a device at `path`.
[[maybe_unused]] DeviceError firstTransferError(const std::string& path) {
    // The device object is built straight from this DeviceInfo with the adapter's ids, so the
    // transfer is tried on whatever file the path names rather than on an enumerated node.
    PathController controller;
    DeviceInfo info;
    info.path = path;
    info.vendorId = open_values::kAdapterVendorId;
    info.productId = open_values::kAdapterProductId;
    const std::unique_ptr<EnumeratedDevice> device = controller.createDevice(info);
    Report request{};
    request[0] = 4;
    // Any failure of the write, including a failed open, is read back through lastError; a write
    // that succeeds is turned into an error with accessDenied false, which fails the expectations
    // of both tests that use this.
    if (device->writeReport(request)) return {false, "the write succeeded"};
    return device->lastError();
}

// Owns a directory with a random name under the system temp directory for the length of one test,
// and deletes it with its contents when it goes out of scope.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device seed;
        // The random suffix keeps separate test processes apart; if the name already existed,
        // create_directories would simply reuse it.
        path_ = std::filesystem::temp_directory_path() / ("adapter-access-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
        // The mode becomes 0755: others may still search the directory, so when the test runs as
        // nobody the denial comes from the node's own mode and not from the directory's.
        std::filesystem::permissions(path_, std::filesystem::perms::all & ~std::filesystem::perms::group_write &
                                                ~std::filesystem::perms::others_write);
    }
    ~TemporaryDirectory() {
        // The error_code overload of remove_all keeps the destructor from throwing when deletion
        // fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

#ifndef _WIN32
TEST(HidapiOpenFailure, ANodeWithoutPermissionIsAccessDeniedWithHidapisText) {
    // Only root may switch to another user, and root passes file modes anyway, so the open has to
    // be tried after dropping to nobody.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody (root itself may open any node)";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    TemporaryDirectory directory;
    const std::string node = directory.file("hidraw-denied");
    // Creates the node as a one-byte regular file; the temporary stream closes it at the end of
    // the statement.
    std::ofstream(node).put('\0');
    // Mode none: nobody may open the node for reading or writing.
    std::filesystem::permissions(node, std::filesystem::perms::none);

    // In a child: once nobody, the process cannot become root again.
    EXPECT_EXIT(
        {
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                // The exit code 3 marks a failed user switch, apart from the 1 of a wrong result;
                // both fail the ExitedWithCode(0) check. The stderr pattern also requires the
                // node's path and "Permission denied" in the kept text.
                std::cerr << "cannot become nobody";
                // _Exit ends the child at once, without running destructors or exit handlers.
                std::_Exit(3);
            }
            const DeviceError error = firstTransferError(node);
            std::cerr << "accessDenied=" << error.accessDenied << " text=" << error.text;
            std::_Exit(error.accessDenied ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "accessDenied=1 text=.*" + node + ".*Permission denied");
}

// hidraw nodes are Linux's; hidapi's Windows backend opens device interface
// paths (and cannot be initialised under wine at all).
TEST(HidapiOpenFailure, AMissingNodeIsAFailureWithItsReasonButNotAccessDenied) {
    TemporaryDirectory directory;
    // The directory exists but the file does not, so the open fails for a reason other than
    // permission: the text carries that reason and the path, while accessDenied stays false.
    const DeviceError error = firstTransferError(directory.file("hidraw-gone"));
    EXPECT_FALSE(error.accessDenied);
    EXPECT_THAT(error.text, HasSubstr("No such file or directory"));
    EXPECT_THAT(error.text, HasSubstr("hidraw-gone"));
}
#endif

// The window's arrival handling, on a simulated adapter whose node may not be opened.
struct DeniedWindow : public HidControllerListener {
    // The window registers itself as the controller's listener as soon as all its members are
    // built.
    explicit DeniedWindow(sim::SimState simState) : adapter(std::move(simState)) { controller.setListener(this); }
    ~DeniedWindow() override {
        // The body runs before any member is destroyed, so the device goes back to the controller
        // while both still exist; unregistering then keeps later notifications away from this
        // object.
        attachment.releaseDevice();
        controller.setListener(nullptr);
    }
    static sim::SimState state(bool denied) {
        sim::SimState simState;
        // Only the denied flag differs from a default simulated state.
        simState.adapter.accessDenied = denied;
        return simState;
    }
    void onArrival(HidDevice& device) override {
        attachment.jv1Arrival(device);
        // The notice is asked after jv1Arrival has updated linkState, so it judges the outcome of
        // this arrival; it returns a line only when one is due.
        if (const auto line = notice.afterArrival(linkState)) log.appendLine(*line);
    }
    void onDeviceUnplug(HidDevice& device) override { attachment.jv1DeviceUnplug(device); }

    // Declaration order is construction order: the adapter before its controller, linkState before
    // the transport, and everything AdapterAttachment takes before it.
    sim::SimulatedAdapter adapter;
    sim::SimController controller{adapter};
    LinkState linkState;
    ReportTransport transport{linkState, sim::recordingPause(adapter)};
    test::RecordingLog log;
    test::RecordingDisplay display;
    test::FakePollTimer pollTimer;
    AdapterAttachment attachment{linkState, transport, controller, log, display, pollTimer};
    AccessDeniedNotice notice;
};

TEST(AccessDeniedNotice, OneLineOnEachArrivalWithTheHintTheFirstTimeOnly) {
    DeniedWindow window(DeniedWindow::state(true));
    // The first refresh reports the simulated adapter as an arrival whose open is denied.
    window.controller.refresh();
    ASSERT_EQ(window.log.lines.size(), 1u);
    const std::string first = window.log.lines[0];
    EXPECT_THAT(first, HasSubstr("The programming adapter at sim:adapter#"));
    EXPECT_THAT(first, HasSubstr("was found, but access to it was denied: Failed to open a device with path "));
    EXPECT_THAT(first, HasSubstr("Permission denied."));
    // The udev commands and the group name appear in the first notice of a window.
    EXPECT_THAT(first, HasSubstr("sudo udevadm control --reload && sudo udevadm trigger"));
    EXPECT_THAT(first, HasSubstr("plugdev"));
    EXPECT_FALSE(window.linkState.adapterReady);
    EXPECT_FALSE(window.display.connected);
    // Nothing is recorded by the adapter, so no exchange was attempted on the denied device.
    EXPECT_TRUE(window.adapter.requests().empty()) << "nothing reaches an adapter that was not opened";

    // Unplug and replug give a second arrival in the same window: one more line, this time without
    // the udev part, so the notice remembers that it has already given the hint.
    window.controller.unplugAdapter();
    window.controller.refresh();
    window.controller.plugAdapter();
    window.controller.refresh();
    ASSERT_EQ(window.log.lines.size(), 2u);
    EXPECT_THAT(window.log.lines[1], HasSubstr("access to it was denied"));
    EXPECT_THAT(window.log.lines[1], Not(HasSubstr("udevadm")));
}

TEST(AccessDeniedNotice, SaysNothingForAnAdapterThatOpensOrFailsOtherwise) {
    DeniedWindow ready(DeniedWindow::state(false));
    ready.controller.refresh();
    // A working adapter gets only the attachment's own two lines, with no notice.
    EXPECT_EQ(ready.log.lines, (std::vector<std::string>{"Info:USB Servo Adapter V1.3", "Adapter plug-in!"}));

    sim::SimState misconfigured;
    misconfigured.adapter.configByte = 7;  // opens, answers, never becomes ready
    DeniedWindow failing(misconfigured);
    failing.controller.refresh();
    EXPECT_FALSE(failing.linkState.adapterReady);
    // The misconfigured adapter is not ready, yet no line is logged: the notice speaks only of a
    // denied open.
    EXPECT_TRUE(failing.log.lines.empty());
}

TEST(AccessDeniedHint, NamesTheInstalledRuleOrHowToInstallOne) {
    // With a rule path, the hint names that file plus the reload and group commands; without one,
    // it gives the install command and the local rules path instead.
    const std::string withRule = accessDeniedHint(std::string("/usr/lib/udev/rules.d/70-program-software.rules"));
    EXPECT_THAT(withRule, HasSubstr("/usr/lib/udev/rules.d/70-program-software.rules"));
    EXPECT_THAT(withRule, HasSubstr("sudo udevadm control --reload && sudo udevadm trigger"));
    EXPECT_THAT(withRule, HasSubstr("sudo usermod -aG plugdev $USER"));

    const std::string withoutRule = accessDeniedHint(std::nullopt);
    EXPECT_THAT(withoutRule, HasSubstr("sudo program-software-cli udev-rule --install"));
    EXPECT_THAT(withoutRule, HasSubstr("/etc/udev/rules.d/70-program-software.rules"));
    EXPECT_THAT(withoutRule, HasSubstr("plugdev"));
}

TEST(UdevRuleText, IsTheInstalledFileAndGoesToUdevsRulesDirectory) {
    std::ifstream file(PS_UDEV_RULE_FILE);
    // The stream iterators read the whole file, so udevRuleText must match it byte for byte; a
    // file that cannot be read gives an empty string here.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(udevRuleText(), text);
    // The installed path follows the rules directory macro, while the local path is fixed under
    // /etc.
    EXPECT_EQ(installedUdevRulePath(), std::string(PS_UDEV_RULES_DIR) + "/70-program-software.rules");
    EXPECT_EQ(localUdevRulePath(), "/etc/udev/rules.d/70-program-software.rules");
}

}  // namespace
}  // namespace ps::link
