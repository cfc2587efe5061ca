#pragma once
// Threads that work for the window in the background (the device worker,
// the picture drawer, the font configuration load) give way to the GUI
// thread.

#include <functional>

namespace ps::app {

// Called on such a thread: on Linux it no longer preempts the thread running
// when it wakes up (SCHED_BATCH). Its share of the processor stays the same;
// it only waits for the scheduler's next turn instead of taking the GUI
// thread's processor away in the middle of a paint. Without it, a device
// worker waking up every millisecond during a firmware update stalls the GUI
// thread for a millisecond and more now and then. Elsewhere nothing changes.
void giveWayToTheGuiThread();

// Runs `work` on a thread of its own at the lowest priority (nice 19 on
// Linux, THREAD_PRIORITY_LOWEST on Windows) and returns when it is done,
// throwing what it threw. For pure computation the device worker waits for
// (loading a firmware file): the scheduler then never gives it the GUI
// thread's processor while the window has work, and the worker itself keeps
// its priority for the exchanges that follow. The priority of a thread cannot
// be raised again without privilege, hence a thread of its own.
void runAtLowestPriority(const std::function<void()>& work);

}  // namespace ps::app
