#include "app/hotplug_watcher.h"

#include <stdexcept>

#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#include "app/error_display.h"
#include "link/udev_monitor.h"

namespace ps::app {

HotplugWatcher::HotplugWatcher(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
#if defined(__linux__)
    try {
        monitor_ = std::make_unique<link::UdevMonitor>();
    } catch (const std::runtime_error& error) {
        // Containers and minimal systems may lack netlink access: devices are
        // then still found, only up to a second later.
        qWarning("%s; looking for devices every second instead", error.what());
    }
    if (monitor_ != nullptr) {
        notifier_ = new QSocketNotifier(monitor_->fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { guarded([this] { monitorReadable(); }); });
        return;
    }
#endif
    pollEverySecond();
}

HotplugWatcher::~HotplugWatcher() {
    // The notifier must stop watching before the monitor closes its descriptor.
    delete notifier_;
    notifier_ = nullptr;
}

void HotplugWatcher::pollEverySecond() {
    timer_ = new QTimer(this);
    timer_->setInterval(static_cast<int>(link::kHotplugPollInterval.count()));
    connect(timer_, &QTimer::timeout, this, [this] { guarded([this] { changed_(); }); });
    timer_->start();
}

void HotplugWatcher::monitorReadable() {
#if defined(__linux__)
    if (monitor_->drain()) changed_();
#endif
}

}  // namespace ps::app
