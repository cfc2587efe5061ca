#include "app/background_thread.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace ps::app {

void giveWayToTheGuiThread() {
#if defined(__linux__)
    // Needs no privilege; on failure the thread simply stays as it was.
    sched_param parameters{};
    parameters.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
#endif
}

}  // namespace ps::app
