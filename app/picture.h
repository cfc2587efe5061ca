#pragma once
// A picture on the window: the banners, page backgrounds, indicators and the
// transparent click areas (a Picture without a picture draws nothing). It
// reports mouse presses of any button, clicks and double clicks; a disabled
// picture takes no mouse input.
//
// The picture comes from a source that draws it at the size and device
// pixel ratio it is shown at. The source runs once, when the picture is
// first painted (a picture that never shows is never drawn), and again only
// when its size or pixel ratio changes. A picture that will show at once can
// be drawn ahead on another thread while the window is still being built
// (drawAhead).

#include <functional>
#include <future>

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace ps::app {

// Draws a picture for a widget of logical `size` at `devicePixelRatio`. The
// image carries that ratio; its logical size may differ from `size` (an
// unscaled or tiled picture keeps its own). A source given to drawAhead()
// must be safe to run on another thread (painting on the image only).
using PictureSource = std::function<QImage(QSize size, qreal devicePixelRatio)>;

class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Drawing {
        Unscaled,   // at the top left in its own size; the widget clips it
        Stretched,  // at the widget's size
        Tiled,      // repeated from the top left
    };

    explicit Picture(QWidget* parent = nullptr);
    // Waits for a picture still being drawn ahead (as setPicture and a
    // change of size do): its source may refer to what goes with the window.
    ~Picture() override;

    void setPicture(PictureSource source, Drawing drawing);
    // A ready pixmap (scaled smoothly once where it is stretched).
    void setPicture(const QPixmap& picture, Drawing drawing);
    // The picture as it is shown now, drawn if it has not been yet.
    QPixmap picture() const;
    // Starts drawing the picture on a background thread at the widget's
    // present size and pixel ratio; the first paint takes it from there
    // (waiting for it if need be), unless size or ratio changed meanwhile.
    void drawAhead();
    bool isDrawn() const { return !drawn_.isNull(); }
    Drawing drawing() const { return drawing_; }

signals:
    // Any mouse button pressed over the picture.
    void mouseDown(Qt::MouseButton button);
    // Left button pressed and released over the picture.
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const QPixmap& drawn() const;
    // Lets go of a picture drawn ahead, once it is done.
    void discardAhead() const;

    PictureSource source_;
    Drawing drawing_ = Drawing::Unscaled;
    mutable QPixmap drawn_;  // the source's last picture
    mutable QSize drawnSize_;
    mutable qreal drawnRatio_ = 0.0;
    mutable std::future<QImage> ahead_;
    QSize aheadSize_;
    qreal aheadRatio_ = 0.0;
    bool leftPressed_ = false;
};

}  // namespace ps::app
