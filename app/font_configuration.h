#pragma once
// The system's font configuration, read ahead. On systems that use
// fontconfig, the first font the window asks for makes fontconfig read its
// configuration and font caches: several milliseconds, on the way to the
// first frame. Read on a second thread from the start of the process, it is
// ready by the time the application object exists, while the GUI thread was
// busy connecting to the display. Elsewhere (Windows) this does nothing.

#include <thread>

namespace ps::app {

class FontConfigurationLoad {
public:
    // Starts reading the configuration on a thread of its own.
    FontConfigurationLoad();
    // Waits for it (the GUI thread's first font would otherwise read it a
    // second time, in parallel).
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    void wait();

private:
    std::thread thread_;
};

}  // namespace ps::app
