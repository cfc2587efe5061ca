#include "app/picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace ps::app {

Picture::Picture(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Picture::setPicture(PictureSource source, Drawing drawing) {
    source_ = std::move(source);
    drawing_ = drawing;
    drawn_ = QPixmap();
    update();
}

void Picture::setPicture(const QPixmap& picture, Drawing drawing) {
    setPicture(
        [picture, drawing](QSize size, qreal ratio) {
            if (drawing != Drawing::Stretched || picture.isNull()) return picture;
            // Scaling once with area averaging looks far better than letting
            // the painter shrink a large picture on every paint.
            QPixmap scaled = picture.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            return scaled;
        },
        drawing);
}

const QPixmap& Picture::drawn() const {
    const qreal ratio = devicePixelRatioF();
    if (source_ && !size().isEmpty() && (drawn_.isNull() || drawnSize_ != size() || drawnRatio_ != ratio)) {
        drawn_ = source_(size(), ratio);
        drawnSize_ = size();
        drawnRatio_ = ratio;
    }
    return drawn_;
}

QPixmap Picture::picture() const { return drawn(); }

void Picture::paintEvent(QPaintEvent*) {
    const QPixmap& picture = drawn();
    if (picture.isNull()) return;
    QPainter painter(this);
    if (drawing_ == Drawing::Tiled) {
        painter.drawTiledPixmap(rect(), picture);
    } else {
        painter.drawPixmap(0, 0, picture);
    }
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
