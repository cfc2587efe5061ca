#pragma once
// A command button of the side bar: a rounded rectangle with a dark vertical
// gradient, light centred text, fill colour animations of 0.2 s on hover and
// press, and an orange glow while it has the focus. It does not stay pressed.
// A disabled button is drawn faded and emits nothing.

#include <QAbstractButton>
#include <QColor>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

namespace ps::app {

// The look of every corner button (one style for the whole side bar).
struct CornerButtonStyle {
    static constexpr int kCornerRadius = 3;
    static constexpr int kAnimationMilliseconds = 200;
    static constexpr QRgb kFillTop = 0xFF505050;
    static constexpr QRgb kFillBottom = 0xFF303030;
    static constexpr QRgb kOutline = 0xFF222222;
    static constexpr QRgb kText = 0xFFE0E0E0;
    static constexpr QRgb kHoverFill = 0xFF707070;
    static constexpr QRgb kPressedFill = 0xFF404040;
    static constexpr QRgb kGlow = 0xFFF69E2D;
    static constexpr double kGlowOpacity = 0.9;
    static constexpr double kGlowSoftness = 0.2;
    // Text padding: left, top, right, bottom.
    static constexpr int kPadding[4] = {5, 2, 5, 2};
};

class CornerButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CornerButton(QWidget* parent = nullptr);

    // The colour at the top of the gradient now (animated).
    QColor fillColor() const { return fill_; }

signals:
    void mouseEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateTo(const QColor& target);
    QColor restingColor() const;

    QColor fill_{CornerButtonStyle::kFillTop};
    bool hovered_ = false;
    QVariantAnimation* animation_;
    QGraphicsDropShadowEffect* glow_;
};

}  // namespace ps::app
