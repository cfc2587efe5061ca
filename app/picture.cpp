#include "app/picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace ps::app {

Picture::Picture(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Picture::setPicture(const QPixmap& picture, Drawing drawing) {
    picture_ = picture;
    drawing_ = drawing;
    updateScaled();
    update();
}

void Picture::updateScaled() {
    // Scaling once with area averaging looks far better than letting the
    // painter shrink a 512-pixel picture to 25 pixels on every paint.
    if (drawing_ == Drawing::Stretched && !picture_.isNull() && !size().isEmpty()) {
        scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        scaled_ = QPixmap();
    }
}

void Picture::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    switch (drawing_) {
    case Drawing::Unscaled: painter.drawPixmap(0, 0, picture_); break;
    case Drawing::Stretched: painter.drawPixmap(0, 0, scaled_); break;
    case Drawing::Tiled: painter.drawTiledPixmap(rect(), picture_); break;
    }
}

void Picture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateScaled();
}

void Picture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    emit mouseDown(event->button());
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = event->button() == Qt::LeftButton && leftPressed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) leftPressed_ = false;
    if (click) emit clicked();
}

void Picture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace ps::app
