#pragma once
// The fixed waits between exchanges go through one injected function:
// production sleeps, tests and the simulator record.

#include <chrono>
#include <functional>

namespace ps::link {

using PauseFunction = std::function<void(std::chrono::milliseconds)>;

// Sleeps the calling thread for the given time.
PauseFunction sleepingPause();

}  // namespace ps::link
