#pragma once
// How the cipher component shows an error to the user. The core has no user
// interface of its own: the GUI installs a reporter that shows a modal message
// box (caption, text, OK button, no owner window); without one, the message
// goes to stderr as "caption: text".
//
// All calls happen on the one GUI thread; the reporter is process-wide.

#include <functional>
#include <string_view>

namespace ps::cipher {

// text and caption are UTF-8 and only valid during the call.
using ErrorReporter = std::function<void(std::string_view text, std::string_view caption)>;

// Installs reporter and returns the one it replaces (for restoring it).
// An empty reporter brings back the stderr default.
ErrorReporter setErrorReporter(ErrorReporter reporter);

// Shows text under caption through the installed reporter; returns when the
// user has dismissed it.
void reportError(std::string_view text, std::string_view caption);

}  // namespace ps::cipher
