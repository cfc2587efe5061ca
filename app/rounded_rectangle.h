#pragma once
// A filled rounded rectangle of a vector scene (a panel behind other items).

#include <QColor>
#include <QWidget>

namespace ps::app {

class RoundedRectangle : public QWidget {
    Q_OBJECT
public:
    RoundedRectangle(const QColor& fill, double radius, QWidget* parent = nullptr);

    QColor fill() const { return fill_; }
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
};

}  // namespace ps::app
