/*
 * Supplies the production pause, which blocks the calling thread for each wait.
 */
#include "link/pause.h"

#include <thread>

namespace ps::link {

PauseFunction sleepingPause() {
    return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

}  // namespace ps::link
