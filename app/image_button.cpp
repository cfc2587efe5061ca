/*
 * Paints a button from a picture source, rendered lazily at paint time and cached until the widget
 * size or pixel ratio changes.
 */
#include "app/image_button.h"

#include <QPainter>

namespace ps::app {

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::setPicture(PictureSource source) {
    source_ = std::move(source);
    // Dropping the cache makes the next paint render the new source.
    picture_ = QPixmap();
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (source_ && (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) ||
                    picture_.devicePixelRatio() != ratio)) {
        picture_ = QPixmap::fromImage(source_(size(), ratio));
    }
    // An empty image paints nothing.
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture_);
}

}  // namespace ps::app
