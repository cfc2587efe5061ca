#pragma once
// Runs an action once a window has shown its first frame, so that work that
// can wait (looking for the adapter) does not hold up the first paint.

#include <functional>

class QWidget;

namespace ps::app {

// `action` runs on the GUI thread, once: after the first expose of `window`
// has been painted; at once, inside this call, when the window is not
// visible (nothing will be painted) or is exposed already; and at the latest
// after `latestMs`, should the window system never expose it. Call it from
// the event loop once the window was shown, not from its constructor.
void afterFirstFrame(QWidget* window, std::function<void()> action, int latestMs = 2000);

}  // namespace ps::app
