#pragma once
// Ends the application right after a window's first frame is drawn: start-up
// measurements time the way to the first picture a user sees.

class QWidget;

namespace ps::app {

// The event loop quits once `window` has painted for the first time and the
// frame has gone to the screen. First one line goes to standard output:
// "first-frame NANOSECONDS cpu-us MICROSECONDS max-rss-kb KILOBYTES", that
// moment on the system's monotonic clock, the processor time (user and
// system) and the peak resident set size of the process until then (the
// last two where the system reports them).
void quitAfterFirstFrame(QWidget& window);

}  // namespace ps::app
