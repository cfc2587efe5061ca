#pragma once
// Access to the adapter's device node, explained: the udev rule that grants
// it (its text and where it is installed), and what a user is told when an
// adapter is attached but the system refuses to open it.

#include <optional>
#include <string>
#include <string_view>

#include "link/hid_device.h"
#include "link/link_state.h"

namespace ps::link {

// The rule, exactly as the build installs it.
std::string_view udevRuleText();
// The file name of the rule.
std::string_view udevRuleFileName();
// Where this build installs the rule (udev's rules directory by default).
std::string installedUdevRulePath();
// Where an administrator's own copy goes (`program-software-cli udev-rule --install`).
std::string localUdevRulePath();

// What to do so that the adapter can be opened. `ruleInstalledAt`: the path
// of the rule where one is installed, or nothing (it then says how to install it).
std::string accessDeniedHint(const std::optional<std::string>& ruleInstalledAt);
// The same, for the rule as found on this system now.
std::string accessDeniedHint();

// "The programming adapter at PATH was found, but access to it was denied:
// <the backend's text>."
std::string accessDeniedLine(const std::string& devicePath, const DeviceError& error);

// The window's log line for an adapter that arrived but could not be opened,
// with the hint the first time only, so that a user who plugs it in again
// and again is not told the same paragraph each time.
class AccessDeniedNotice {
public:
    // After an arrival was handled: the line to log, when the held adapter
    // is not ready because opening it was denied.
    std::optional<std::string> afterArrival(const LinkState& state);

private:
    bool hintGiven_ = false;
};

}  // namespace ps::link
