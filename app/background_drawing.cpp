/*
 * Runs drawing jobs on one worker thread fed from a locked queue. drawInBackground wraps each job
 * in a packaged_task, queues it, and starts a thread when none is running. drawAll takes jobs in
 * order until the queue is empty, then clears running and returns.
 */
#include "app/background_drawing.h"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "app/background_thread.h"

namespace ps::app {
namespace {

struct Drawer {
    std::mutex mutex;
    std::deque<std::packaged_task<QImage()>> jobs;
    std::thread thread;
    bool running = false;

    ~Drawer() {
        if (thread.joinable()) thread.join();
    }
};

Drawer& drawer() {
    // Created on first use; its destructor joins the last thread at exit.
    static Drawer instance;
    return instance;
}

void drawAll(Drawer& drawer) {
    giveWayToTheGuiThread();
    for (;;) {
        std::packaged_task<QImage()> job;
        {
            const std::lock_guard<std::mutex> lock(drawer.mutex);
            if (drawer.jobs.empty()) {
                // Cleared under the lock that queuing takes too, so any job queued after this
                // finds running false and starts a new thread.
                drawer.running = false;
                return;
            }
            job = std::move(drawer.jobs.front());
            drawer.jobs.pop_front();
        }
        job();  // an exception is kept for the future's owner
    }
}

}  // namespace

std::future<QImage> drawInBackground(std::function<QImage()> job) {
    std::packaged_task<QImage()> task(std::move(job));
    std::future<QImage> result = task.get_future();
    Drawer& instance = drawer();
    const std::lock_guard<std::mutex> lock(instance.mutex);
    instance.jobs.push_back(std::move(task));
    if (!instance.running) {
        // The thread that ran out of work has left its loop: it only ends.
        if (instance.thread.joinable()) instance.thread.join();
        instance.running = true;
        instance.thread = std::thread(drawAll, std::ref(instance));
    }
    return result;
}

}  // namespace ps::app
