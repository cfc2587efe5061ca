#pragma once
// A track bar of a vector scene: its value is a single-precision number
// between minimum and maximum, moved continuously (in steps of 1/100).

#include <QSlider>

namespace ps::app {

class SceneTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit SceneTrackBar(QWidget* parent = nullptr);

    void setRangeF(float minimum, float maximum);
    float valueF() const;
    void setValueF(float value);

signals:
    void valueChangedF(float value);

private:
    static constexpr int kStepsPerUnit = 100;
};

}  // namespace ps::app
