#include "app/screen_fit.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ps::app {

QPoint positionOnScreen(const QRect& frame, const QRect& available) {
    if (available.isEmpty() || available.contains(frame)) return frame.topLeft();
    // Right and bottom first, so a frame too large for the area ends at its left and top.
    const int left = std::max(std::min(frame.left(), available.right() + 1 - frame.width()), available.left());
    const int top = std::max(std::min(frame.top(), available.bottom() + 1 - frame.height()), available.top());
    return {left, top};
}

void keepOnScreen(QWidget& window) {
    const QRect frame = window.frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QPoint corner = positionOnScreen(frame, screen->availableGeometry());
    if (corner != frame.topLeft()) window.move(window.pos() + (corner - frame.topLeft()));
}

}  // namespace ps::app
