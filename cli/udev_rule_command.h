#pragma once
// program-software-cli udev-rule [--install]: prints the udev rule that lets
// users open the adapter without root, or installs it as an administrator
// would by hand (the rule into /etc/udev/rules.d, then udev reloaded and the
// attached devices re-triggered).

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_context.h"

namespace ps::cli {

// What installing touches, injected so the tests install into a folder of
// their own and record the commands instead of running them.
struct UdevRuleInstaller {
    std::filesystem::path rulesDirectory = "/etc/udev/rules.d";
    std::function<bool()> isRoot;
    // Runs a program (no shell) and returns its exit status, or -1 when it
    // could not be started.
    std::function<int(const std::vector<std::string>&)> runProgram;

    // The real system: root by effective user id, programs found on PATH.
    static UdevRuleInstaller system();
};

// Writes the rule (replacing an earlier copy in one step, mode 0644) and
// reloads udev. Throws CommandFailure when not root (naming the sudo command
// to use), when the file cannot be written, or when udev could not be
// reloaded (the rule is then in place, and the message says what to run).
// Returns the path written.
std::filesystem::path installUdevRule(const UdevRuleInstaller& installer, std::ostream& out);

// The command: prints the rule, or installs it with `install`.
void udevRuleCommand(const CommandContext& context, bool install);

}  // namespace ps::cli
