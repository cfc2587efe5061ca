#pragma once
// Threads that work for the window in the background (the device worker,
// the picture drawer, the font configuration load) give way to the GUI
// thread.

namespace ps::app {

// Called on such a thread: on Linux it no longer preempts the thread running
// when it wakes up (SCHED_BATCH). Its share of the processor stays the same;
// it only waits for the scheduler's next turn instead of taking the GUI
// thread's processor away in the middle of a paint. Without it, a device
// worker waking up every millisecond during a firmware update stalls the GUI
// thread for a millisecond and more now and then. Elsewhere nothing changes.
void giveWayToTheGuiThread();

}  // namespace ps::app
