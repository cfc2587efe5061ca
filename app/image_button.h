#pragma once
// A push button drawn as one stretched picture, without frame, focus
// rectangle or hover change (the window's hidden command images).

#include <QAbstractButton>
#include <QPixmap>

namespace ps::app {

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace ps::app
