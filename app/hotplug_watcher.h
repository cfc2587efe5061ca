#pragma once
// Tells the window when HID devices may have come or gone, on the GUI
// thread, so that it re-enumerates (HidController::refresh) between other
// events. On Linux a udev monitor on the hidraw subsystem, whose descriptor
// the event loop watches; where there is none, or it cannot be set up, a
// timer every link::kHotplugPollInterval. The core stays free of Qt: only
// this class knows the event loop.

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace ps::link {
class UdevMonitor;
}

namespace ps::app {

class HotplugWatcher : public QObject {
    Q_OBJECT
public:
    enum class Source { Monitor, Timer };

    // Starts watching; `changed` runs on each signal (a monitor event that
    // added or removed a hidraw node, or a timer tick). Never throws for a
    // missing monitor: it falls back to the timer.
    explicit HotplugWatcher(std::function<void()> changed, QObject* parent = nullptr);
    ~HotplugWatcher() override;

    Source source() const { return timer_ != nullptr ? Source::Timer : Source::Monitor; }

private:
    void pollEverySecond();
    void monitorReadable();

    std::function<void()> changed_;
#if defined(__linux__)
    std::unique_ptr<link::UdevMonitor> monitor_;
#endif
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace ps::app
