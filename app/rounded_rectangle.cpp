/*
 * Paints the whole widget as one antialiased rounded rectangle in the fill colour, with no outline
 * and the same radius on both axes.
 */
#include "app/rounded_rectangle.h"

#include <QPainter>

namespace ps::app {

RoundedRectangle::RoundedRectangle(const QColor& fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {}

void RoundedRectangle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

}  // namespace ps::app
