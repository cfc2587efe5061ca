#pragma once
// A push button drawn as one stretched picture, without frame, focus
// rectangle or hover change (the window's hidden command images). The
// picture is drawn at the button's size when the button is first painted.

#include <QAbstractButton>
#include <QPixmap>

#include "app/picture.h"

namespace ps::app {

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    void setPicture(PictureSource source);
    bool isDrawn() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureSource source_;
    QPixmap picture_;
};

}  // namespace ps::app
