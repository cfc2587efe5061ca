#pragma once
// A text item of a vector scene: draws its text, rotated about its centre by
// `rotation` degrees (clockwise). Child items are not rotated with it.

#include <QWidget>

namespace ps::app {

class SceneLabel : public QWidget {
    Q_OBJECT
public:
    explicit SceneLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    double rotation() const { return rotation_; }
    void setRotation(double degrees);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double rotation_ = 0.0;
};

}  // namespace ps::app
