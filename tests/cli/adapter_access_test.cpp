// The adapter that may not be opened, told on stderr with the fix, and the
// udev-rule command that prints or installs the rule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/cli_error.h"
#include "cli/udev_rule_command.h"
#include "link/adapter_access.h"
#include "tests/cli/cli_fixture.h"

namespace ps::cli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reuses the CLI fixture, which runs the command line in-process with real hardware disabled and
// the simulator in a directory of the test's own.
class AdapterAccessTest : public CliTest {};

// Identify, read and set must each fail the same way when the simulated adapter refuses to open.
// Each exits with status 1 and puts the adapter path, the system's reason, the udevadm reload
// command and the plugdev hint on stderr. The simulator records no request.
TEST_F(AdapterAccessTest, AnAdapterThatMayNotBeOpenedFailsWithTheReasonAndTheFix) {
    sim::SimState denied;
    denied.adapter.accessDenied = true;
    const std::vector<std::vector<std::string>> commands = {{"identify"}, {"read"}, {"set", "angle=100"}};
    for (const std::vector<std::string>& command : commands) {
        const CliResult result = runOn(denied, command);
        SCOPED_TRACE(command.front());
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("The programming adapter at sim:adapter#1 was found, but access to it was "
                                          "denied: Failed to open a device with path 'sim:adapter#1': Permission "
                                          "denied.\n"));
        EXPECT_THAT(result.err, HasSubstr("sudo udevadm control --reload && sudo udevadm trigger"));
        EXPECT_THAT(result.err, HasSubstr("plugdev"));
        EXPECT_TRUE(result.requests.empty()) << "nothing reaches an adapter that was not opened";
    }
}

// Plain output is the rule text unchanged. With --json the same text sits under "rule", next to
// the path the rule would be installed at.
TEST_F(AdapterAccessTest, UdevRulePrintsTheInstalledRule) {
    const CliResult text = run({"udev-rule"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, std::string(link::udevRuleText()));
    EXPECT_THAT(text.out, HasSubstr("TAG+=\"uaccess\""));

    const CliResult json = run({"--json", "udev-rule"});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["rule"], std::string(link::udevRuleText()));
    EXPECT_EQ(document["installedPath"], link::installedUdevRulePath());
}

// An installer on a folder of the test's own, recording the programs run.
struct RecordedInstall {
    // The installer's root check and program runner are replaced, so the test needs no privileges
    // and runs no real udevadm. Every command is recorded and answered with reloadStatus.
    explicit RecordedInstall(std::filesystem::path directory, bool root = true, int reloadStatus = 0) {
        installer.rulesDirectory = std::move(directory);
        installer.isRoot = [root] { return root; };
        // The runner captures this, so it records into this object only while the object stays at
        // the address it was built at.
        installer.runProgram = [this, reloadStatus](const std::vector<std::string>& command) {
            commands.push_back(command);
            return reloadStatus;
        };
    }
    UdevRuleInstaller installer;
    std::vector<std::vector<std::string>> commands;
    std::ostringstream out;
};

// An older rule file is put in place first, so the install must replace an existing file rather
// than only create a new one.
TEST_F(AdapterAccessTest, InstallWritesTheRuleReadableByAllAndReloadsUdev) {
    const std::filesystem::path rules = path("etc/udev/rules.d");
    RecordedInstall install(rules);
    std::filesystem::create_directories(rules);
    writeFile("etc/udev/rules.d/70-program-software.rules", "an older rule\n");

#ifndef _WIN32
    // A root with a strict umask still installs a rule udev and everyone may read.
    const mode_t umask = ::umask(077);
#endif
    // A umask of 077 would strip the group and others read bits from a new file, so the 0644 check
    // below shows the installer sets the permissions itself. The old umask is restored right after
    // the call so later tests are unaffected.
    const std::filesystem::path written = installUdevRule(install.installer, install.out);
#ifndef _WIN32
    ::umask(umask);
#endif
    EXPECT_EQ(written, rules / "70-program-software.rules");
    EXPECT_EQ(readFile(written.string()), std::string(link::udevRuleText()));
#ifndef _WIN32
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(written).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
#endif
    // Reload and trigger run in that order, and the trigger is limited to the hidraw subsystem.
    EXPECT_THAT(install.commands, ElementsAre(ElementsAre("udevadm", "control", "--reload"),
                                              ElementsAre("udevadm", "trigger", "--subsystem-match=hidraw")));
    // No .tmp file is left beside the installed rule.
    EXPECT_FALSE(std::filesystem::exists(written.string() + ".tmp"));
}

// Without root the installer throws before it creates the rules directory or runs anything. With
// root but a runner that returns -1, it writes the rule and then throws, giving the reload command
// to run by hand.
TEST_F(AdapterAccessTest, InstallRefusesWithoutRootAndReportsAFailedReload) {
    RecordedInstall user(path("rules"), /*root=*/false);
    try {
        installUdevRule(user.installer, user.out);
        ADD_FAILURE() << "installed without root";
    } catch (const CommandFailure& error) {
        EXPECT_THAT(error.what(), HasSubstr("needs root: sudo program-software-cli udev-rule --install"));
    }
    EXPECT_FALSE(std::filesystem::exists(path("rules")));
    EXPECT_TRUE(user.commands.empty());

    RecordedInstall noUdev(path("rules"), /*root=*/true, /*reloadStatus=*/-1);
    try {
        installUdevRule(noUdev.installer, noUdev.out);
        ADD_FAILURE() << "a reload that could not run passed";
    } catch (const CommandFailure& error) {
        EXPECT_THAT(error.what(), HasSubstr("'udevadm control --reload' could not be run"));
        EXPECT_THAT(error.what(), HasSubstr("sudo udevadm control --reload && sudo udevadm trigger"));
    }
    // The rule stays in place after the failed reload, so only the udev step needs repeating.
    EXPECT_EQ(readFile(path("rules/70-program-software.rules")), std::string(link::udevRuleText()));
}

}  // namespace
}  // namespace ps::cli::testing
