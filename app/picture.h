#pragma once
// A picture on the window: the banners, page backgrounds, indicators and the
// transparent click areas (a Picture without a pixmap draws nothing). It
// reports mouse presses of any button, clicks and double clicks; a disabled
// picture takes no mouse input.

#include <QPixmap>
#include <QWidget>

namespace ps::app {

class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Drawing {
        Unscaled,   // at the top left in its own size; the widget clips it
        Stretched,  // scaled to the widget's size
        Tiled,      // repeated from the top left
    };

    explicit Picture(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture, Drawing drawing);
    const QPixmap& picture() const { return picture_; }
    Drawing drawing() const { return drawing_; }

signals:
    // Any mouse button pressed over the picture.
    void mouseDown(Qt::MouseButton button);
    // Left button pressed and released over the picture.
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateScaled();

    QPixmap picture_;
    QPixmap scaled_;  // picture_ at the widget's size, for Stretched
    Drawing drawing_ = Drawing::Unscaled;
    bool leftPressed_ = false;
};

}  // namespace ps::app
