/*
 * Prints the udev rule, or with install writes it into the rules directory and runs udevadm to
 * reload the rules and retrigger hidraw devices. UdevRuleInstaller carries the root check, the
 * directory and the program runner: system() fills in the real ones, and installUdevRule uses only
 * what it is given. On Windows the root check is always false, so install stops with the
 * needs-root failure before anything is written.
 */
#include "cli/udev_rule_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "cli/cli_error.h"
#include "common/path_text.h"
#include "link/adapter_access.h"

namespace ps::cli {

namespace {

namespace fs = std::filesystem;

// Shown only in the failure message as the commands to run by hand; the commands actually run have
// no sudo because root was already required.
const std::string kReloadCommands = "sudo udevadm control --reload && sudo udevadm trigger";

#ifdef _WIN32
// udev exists on Linux only.
int spawnAndWait(const std::vector<std::string>&) { return -1; }
bool effectiveRoot() { return false; }
#else
bool effectiveRoot() { return ::geteuid() == 0; }

int spawnAndWait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp needs a null-terminated argv; the pointers stay valid while `arguments` lives,
    // which covers the spawn.
    argv.push_back(nullptr);
    pid_t child = 0;
    // The program is looked up on PATH; a failed spawn returns -1, the same as a signal exit, and
    // installUdevRule reports any negative status as "could not be run".
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error gives -1.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // Words are joined with single spaces, so {"udevadm", "control", "--reload"} gives "udevadm
    // control --reload".
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The rule into a temporary file beside the target, renamed over it once
// complete: udev never reads half a rule.
void writeRule(const fs::path& target) {
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << link::udevRuleText();
        file.flush();
        if (!file) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw CommandFailure("Cannot write " + pathText(target) + ": " + std::strerror(errno));
        }
    }
    std::error_code error;
    // The permissions rw-r--r-- are set before the rename, so the rule appears at the target
    // already readable by all.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read, error);
    // The rename runs only if setting the permissions worked; either failure removes the temporary
    // file, and a failed rename leaves the target as it was.
    if (!error) fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw CommandFailure("Cannot write " + pathText(target) + ": " + error.message());
    }
}

}  // namespace

UdevRuleInstaller UdevRuleInstaller::system() {
    UdevRuleInstaller installer;
    installer.isRoot = effectiveRoot;
    installer.runProgram = spawnAndWait;
    return installer;
}

fs::path installUdevRule(const UdevRuleInstaller& installer, std::ostream& out) {
    const fs::path target = installer.rulesDirectory / std::string(link::udevRuleFileName());
    // Root is checked before any directory or file is created, so a run without root changes
    // nothing.
    if (!installer.isRoot()) {
        throw CommandFailure("Installing the udev rule to " + pathText(target) +
                             " needs root: sudo program-software-cli udev-rule --install");
    }
    std::error_code error;
    fs::create_directories(installer.rulesDirectory, error);
    if (error) throw CommandFailure("Cannot create " + pathText(installer.rulesDirectory) + ": " + error.message());
    writeRule(target);
    out << "Wrote " << pathText(target) << '\n';

    const std::vector<std::vector<std::string>> reload = {{"udevadm", "control", "--reload"},
                                                          {"udevadm", "trigger", "--subsystem-match=hidraw"}};
    for (const std::vector<std::string>& command : reload) {
        // Stops at the first command that fails; the rule stays written, and the message says so
        // and gives the manual commands.
        const int status = installer.runProgram(command);
        if (status != 0) {
            throw CommandFailure("The rule is in " + pathText(target) + ", but '" + joined(command) +
                                 (status < 0 ? "' could not be run" : "' failed (exit status " +
                                                                         std::to_string(status) + ")") +
                                 ". Run " + kReloadCommands + ", or plug the adapter in again after a restart.");
        }
        out << "Ran " << joined(command) << '\n';
    }
    out << "Plug the adapter in again if it is attached and still cannot be opened.\n";
    return target;
}

void udevRuleCommand(const CommandContext& context, bool install) {
    if (!install) {
        if (context.options.json) {
            context.document["rule"] = std::string(link::udevRuleText());
            context.document["installedPath"] = link::installedUdevRulePath();
        } else {
            context.out << link::udevRuleText();
        }
        return;
    }
    // With --json the install report goes to the error stream, so stdout carries only the JSON
    // document.
    std::ostream& report = context.options.json ? context.err : context.out;
    const fs::path written = installUdevRule(UdevRuleInstaller::system(), report);
    if (context.options.json) context.document["written"] = pathText(written);
}

}  // namespace ps::cli
