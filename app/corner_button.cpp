/*
 * Draws and animates the side bar's command button. Hover, press and release each start a colour
 * animation from the fill shown now toward a target colour; every animation step stores the colour
 * in fill_ and repaints, and paintEvent uses fill_ as the gradient's top colour. The enter and
 * leave events keep hovered_, which picks the resting colour a release returns to. Focus turns the
 * shadow glow on and off, and disabling the button resets hover and fill at once.
 */
#include "app/corner_button.h"

#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ps::app {

using Style = CornerButtonStyle;

CornerButton::CornerButton(QWidget* parent)
    : QAbstractButton(parent), animation_(new QVariantAnimation(this)),
      glow_(new QGraphicsDropShadowEffect(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    setAttribute(Qt::WA_Hover);

    animation_->setDuration(Style::kAnimationMilliseconds);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fill_ = value.value<QColor>();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(QColor(Style::kPressedFill)); });
    // A release while the pointer is still over the button returns to the hover fill; otherwise it
    // returns to the plain top fill.
    connect(this, &QAbstractButton::released, this, [this] { animateTo(restingColor()); });

    // The glow: a soft, unshifted shadow in the focus colour around the button.
    QColor glowColor(Style::kGlow);
    glowColor.setAlphaF(Style::kGlowOpacity);
    glow_->setColor(glowColor);
    glow_->setOffset(0, 0);
    glow_->setBlurRadius(60.0 * Style::kGlowSoftness);
    glow_->setEnabled(false);
    setGraphicsEffect(glow_);
}

QColor CornerButton::restingColor() const {
    return hovered_ ? QColor(Style::kHoverFill) : QColor(Style::kFillTop);
}

void CornerButton::animateTo(const QColor& target) {
    // Stopping first makes the new animation start from the colour shown now, so a release during
    // the press fade continues from the half-darkened colour instead of jumping.
    animation_->stop();
    animation_->setStartValue(fill_);
    animation_->setEndValue(target);
    animation_->start();
}

void CornerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);

    // The half-pixel inset puts the 1 px outline on pixel centres, so it is drawn inside the
    // widget and not cut off at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, Style::kCornerRadius, Style::kCornerRadius);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0.0, fill_);
    gradient.setColorAt(1.0, QColor(Style::kFillBottom));
    painter.fillPath(outline, gradient);
    painter.setPen(QPen(QColor(Style::kOutline), 1.0));
    painter.drawPath(outline);

    const QRect textArea = rect().adjusted(Style::kPadding[0], Style::kPadding[1],
                                           -Style::kPadding[2], -Style::kPadding[3]);
    painter.setPen(QColor(Style::kText));
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignCenter, text());
}

void CornerButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    // While the button is held down, the press colour stays; the release picks the resting colour
    // from hovered_.
    if (!isDown()) animateTo(QColor(Style::kHoverFill));
    emit mouseEntered();
}

void CornerButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    if (!isDown()) animateTo(QColor(Style::kFillTop));
}

void CornerButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    glow_->setEnabled(true);
}

void CornerButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    glow_->setEnabled(false);
}

void CornerButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // A running animation would keep changing fill_ on a disabled button, and no leave event
    // resets hovered_ for it.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        hovered_ = false;
        animation_->stop();
        fill_ = QColor(Style::kFillTop);
        update();
    }
}

}  // namespace ps::app
