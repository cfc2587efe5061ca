/*
 * Records each pause in the adapter, then sleeps only when asked; the lambda holds the adapter by
 * reference.
 */
#include "sim/recording_pause.h"

#include <thread>

namespace ps::sim {

link::PauseFunction recordingPause(SimulatedAdapter& adapter, bool sleep) {
    return [&adapter, sleep](std::chrono::milliseconds duration) {
        adapter.recordPause(duration);
        if (sleep) {
            std::this_thread::sleep_for(duration);
        }
    };
}

}  // namespace ps::sim
