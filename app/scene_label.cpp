/*
 * Paints the text left-aligned and vertically centred, rotated by the stored angle, and each
 * setter repaints at once.
 */
#include "app/scene_label.h"

#include <QPainter>

namespace ps::app {

SceneLabel::SceneLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

void SceneLabel::setText(const QString& text) {
    text_ = text;
    update();
}

void SceneLabel::setRotation(double degrees) {
    rotation_ = degrees;
    update();
}

void SceneLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Translating to the centre, rotating and translating back turns the text about the widget's
    // centre rather than its top left corner.
    painter.translate(centre);
    painter.rotate(rotation_);
    painter.translate(-centre);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace ps::app
