#pragma once
// The application's standard error display, and the one wrapper through which
// every window handler is entered. Qt code is not exception-safe, so no
// exception may leave a handler into Qt: guarded() catches it and shows its
// message; the event loop then goes on.

#include <exception>
#include <functional>
#include <utility>

#include <QString>

namespace ps::app {

// Shows one error message to the user. The default is a modal message box
// titled with the application's display name; tests and the screenshot mode
// replace it (a modal box would block them).
using ErrorDisplay = std::function<void(const QString& message)>;

// Installs `display` and returns the one it replaces. An empty function
// restores the message box.
ErrorDisplay setErrorDisplay(ErrorDisplay display);

// Shows `message` through the installed display. Never throws: a display
// that fails itself is given up silently, as nothing is left to show it with.
void showError(const QString& message) noexcept;

// The message text of the exception being handled: what() of a
// std::exception, "" for any other thrown object. Call only inside a catch.
QString currentExceptionMessage() noexcept;

// Runs `handler`; an exception escaping it is shown with showError() and
// dropped. Returns false when the handler ended by an exception.
template <typename Handler>
bool guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        showError(currentExceptionMessage());
        return false;
    }
}

}  // namespace ps::app
