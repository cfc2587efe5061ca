#include "app/first_frame.h"

#include <chrono>
#include <cstdio>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ps::app {
namespace {

const QEvent::Type kFrameShown = static_cast<QEvent::Type>(QEvent::User + 1);

class FirstFrameWatcher : public QObject {
public:
    explicit FirstFrameWatcher(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Posted: the paint finishes and the frame is flushed first. At
            // the highest priority, so that work the program queued for after
            // its first frame (and any other queued call) is not counted in.
            QCoreApplication::postEvent(this, new QEvent(kFrameShown), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent* event) override {
        if (event->type() != kFrameShown) return QObject::event(event);
        // The moment goes to standard output on the monotonic clock, so that
        // a start-up measurement can take it apart from the time the program
        // then takes to end; with it the processor time and the peak
        // resident memory of the process so far.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("first-frame %lld", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
#if !defined(_WIN32)
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) == 0) {
            const auto microseconds = [](const timeval& value) {
                return static_cast<long long>(value.tv_sec) * 1000000 + value.tv_usec;
            };
            std::printf(" cpu-us %lld max-rss-kb %ld", microseconds(usage.ru_utime) + microseconds(usage.ru_stime),
                        usage.ru_maxrss);
        }
#endif
        std::printf("\n");
        std::fflush(stdout);
        QCoreApplication::quit();
        return true;
    }

private:
    bool seen_ = false;
};

}  // namespace

void quitAfterFirstFrame(QWidget& window) { new FirstFrameWatcher(window); }

}  // namespace ps::app
