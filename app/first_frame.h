#pragma once
// Ends the application right after a window's first frame is drawn: start-up
// measurements time the way to the first picture a user sees.

class QWidget;

namespace ps::app {

// The event loop quits once `window` has painted for the first time and the
// frame has gone to the screen; "first-frame NANOSECONDS" (that moment on the
// system's monotonic clock) is written to standard output first.
void quitAfterFirstFrame(QWidget& window);

}  // namespace ps::app
