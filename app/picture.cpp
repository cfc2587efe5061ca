#include "app/picture.h"

#include <utility>

#include <QMouseEvent>
#include <QPainter>

#include "app/background_drawing.h"

namespace ps::app {

Picture::Picture(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

Picture::~Picture() { discardAhead(); }

void Picture::discardAhead() const {
    // Waited for even when it is not wanted: its source may refer to what
    // goes with the window, and the drawing thread outlives the application
    // object.
    if (ahead_.valid()) ahead_.wait();
    ahead_ = {};
}

void Picture::setPicture(PictureSource source, Drawing drawing) {
    source_ = std::move(source);
    drawing_ = drawing;
    drawn_ = QPixmap();
    discardAhead();
    update();
}

void Picture::setPicture(const QPixmap& picture, Drawing drawing) {
    setPicture(
        [image = picture.toImage(), drawing](QSize size, qreal ratio) {
            if (drawing != Drawing::Stretched || image.isNull()) return image;
            // Scaling once with area averaging looks far better than letting
            // the painter shrink a large picture on every paint.
            QImage scaled = image.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            return scaled;
        },
        drawing);
}

const QPixmap& Picture::drawn() const {
    const qreal ratio = devicePixelRatioF();
    if (source_ && !size().isEmpty() && (drawn_.isNull() || drawnSize_ != size() || drawnRatio_ != ratio)) {
        const bool aheadFits = ahead_.valid() && aheadSize_ == size() && aheadRatio_ == ratio;
        QImage image = aheadFits ? ahead_.get() : source_(size(), ratio);
        discardAhead();
        // The pixmap takes the image's pixels over: no second copy of a
        // picture that may be a megabyte.
        drawn_ = QPixmap::fromImage(std::move(image));
        drawnSize_ = size();
        drawnRatio_ = ratio;
    }
    return drawn_;
}

void Picture::drawAhead() {
    if (!source_ || size().isEmpty() || !drawn_.isNull()) return;
    aheadSize_ = size();
    aheadRatio_ = devicePixelRatioF();
    ahead_ = drawInBackground([source = source_, size = aheadSize_, ratio = aheadRatio_] { return source(size, ratio); });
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
