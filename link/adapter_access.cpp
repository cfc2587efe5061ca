/*
 * Supplies the udev rule's text, name and install paths, and turns a denied adapter open into a
 * log line. AccessDeniedNotice checks the held device's last error after an arrival and appends
 * the setup hint only once per notice object.
 */
#include "link/adapter_access.h"

#include <filesystem>
#include <system_error>

#include "link/udev_rule_text.h"

namespace ps::link {

std::string_view udevRuleText() { return generated::kUdevRuleText; }

std::string_view udevRuleFileName() { return generated::kUdevRuleFileName; }

std::string installedUdevRulePath() {
    return std::string(generated::kUdevRulesDirectory) + "/" + std::string(udevRuleFileName());
}

std::string localUdevRulePath() { return "/etc/udev/rules.d/" + std::string(udevRuleFileName()); }

std::string accessDeniedHint(const std::optional<std::string>& ruleInstalledAt) {
    // The hint has two variants: if a rule file exists, the user is told to reload udev;
    // otherwise, to install the rule, which also reloads.
    const std::string reload = "sudo udevadm control --reload && sudo udevadm trigger";
    const std::string plugdev = "sudo usermod -aG plugdev $USER, then log in again";
    if (ruleInstalledAt) {
        return "The udev rule " + *ruleInstalledAt + " grants access; make udev apply it: " + reload +
               ". Logged in without a seat (ssh, headless)? Join the plugdev group: " + plugdev + ".";
    }
    return "Install the udev rule that grants access: sudo program-software-cli udev-rule --install (it writes " +
           localUdevRulePath() + " and runs " + reload +
           "). Logged in without a seat (ssh, headless)? Also join the plugdev group: " + plugdev + ".";
}

std::string accessDeniedHint() {
    // The build's installed path is checked before the administrator's local copy, and the first
    // one that exists is named; an error from exists() counts as absent.
    for (const std::string& path : {installedUdevRulePath(), localUdevRulePath()}) {
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) return accessDeniedHint(path);
    }
    return accessDeniedHint(std::nullopt);
}

std::string accessDeniedLine(const std::string& devicePath, const DeviceError& error) {
    std::string line = "The programming adapter at " + devicePath + " was found, but access to it was denied";
    // An empty backend text ends the sentence with a period instead of an empty ": ." suffix.
    line += error.text.empty() ? "." : ": " + error.text + ".";
    return line;
}

std::optional<std::string> AccessDeniedNotice::afterArrival(const LinkState& state) {
    // No line when no device is held or it opened fine; only an access-denied error produces one.
    if (state.hidDevice == nullptr || state.adapterReady) return std::nullopt;
    const DeviceError error = state.hidDevice->lastError();
    if (!error.accessDenied) return std::nullopt;
    std::string line = accessDeniedLine(state.hidDevice->path(), error);
    // Later denied arrivals from the same notice get only the short line.
    if (!hintGiven_) {
        hintGiven_ = true;
        line += " " + accessDeniedHint();
    }
    return line;
}

}  // namespace ps::link
