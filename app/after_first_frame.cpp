#include "app/after_first_frame.h"

#include <memory>
#include <utility>

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ps::app {
namespace {

// Watches the window's expose events. Qt paints an exposed window while it
// handles the expose event, so an action posted from there runs after the
// frame is drawn.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWindow* window, std::shared_ptr<std::function<void()>> action)
        : QObject(window), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
            QTimer::singleShot(0, window, [action = action_] { runOnce(*action); });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

public:
    static void runOnce(std::function<void()>& action) {
        if (!action) return;
        std::function<void()> once = std::move(action);
        action = nullptr;
        once();
    }

private:
    std::shared_ptr<std::function<void()>> action_;
};

}  // namespace

void afterFirstFrame(QWidget* window, std::function<void()> action, int latestMs) {
    auto shared = std::make_shared<std::function<void()>>(std::move(action));
    QWindow* handle = window->windowHandle();
    // Not shown: nothing will be painted. Exposed already: painted already.
    if (!window->isVisible() || handle == nullptr || handle->isExposed()) {
        FirstFrameWatch::runOnce(*shared);
        return;
    }
    handle->installEventFilter(new FirstFrameWatch(handle, shared));
    QTimer::singleShot(latestMs, window, [shared] { FirstFrameWatch::runOnce(*shared); });
}

}  // namespace ps::app
