#include "app/background_thread.h"

#include <future>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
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

void runAtLowestPriority(const std::function<void()>& work) {
    std::async(std::launch::async, [&work] {
#if defined(__linux__)
        // On Linux a thread has a nice value of its own; on failure the
        // work runs at the priority it has.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#elif defined(_WIN32)
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#endif
        work();
    }).get();
}

}  // namespace ps::app
