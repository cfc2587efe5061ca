#include "app/window_move.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace ps::app {
namespace {

// Lives from the press until the release of the buttons held at the start;
// it watches the application's mouse events, whichever widget gets them.
class PointerFollower : public QObject {
public:
    PointerFollower(QWidget& window, Qt::MouseButtons buttons)
        : window_(&window), buttons_(buttons), offset_(QCursor::pos() - window.pos()) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (finished_) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (window_ != nullptr && (mouse->buttons() & buttons_)) {
                window_->move(mouse->globalPosition().toPoint() - offset_);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() & buttons_) finish();
        }
        if (window_ == nullptr) finish();
        return QObject::eventFilter(watched, event);
    }

private:
    void finish() {
        finished_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> window_;
    Qt::MouseButtons buttons_;
    QPoint offset_;
    bool finished_ = false;
};

}  // namespace

void moveWithPointer(QWidget& window) {
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons == Qt::NoButton) return;
    // On X11 the window system's move, as Qt starts it, never moved the
    // window under openbox (the press's pointer grab stays with the
    // program), so there the program follows the pointer for every button.
    if (buttons == Qt::LeftButton && QGuiApplication::platformName() != QLatin1String("xcb")) {
        QWindow* handle = window.windowHandle();
        if (handle != nullptr && handle->startSystemMove()) return;
    }
    new PointerFollower(window, buttons);
}

}  // namespace ps::app
