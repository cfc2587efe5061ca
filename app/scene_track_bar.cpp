/*
 * Maps float values onto the integer slider by scaling by kStepsPerUnit and rounding, and re-emits
 * every integer change as a float.
 */
#include "app/scene_track_bar.h"

#include <cmath>

namespace ps::app {

SceneTrackBar::SceneTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRangeF(0.0f, 100.0f);
    connect(this, &QSlider::valueChanged, this, [this] { emit valueChangedF(valueF()); });
}

void SceneTrackBar::setRangeF(float minimum, float maximum) {
    // The default range of 0 to 100 becomes 0 to 10000 steps. A slider value of 2550 then reads as
    // 25.5.
    setRange(static_cast<int>(std::lround(minimum * kStepsPerUnit)),
             static_cast<int>(std::lround(maximum * kStepsPerUnit)));
}

float SceneTrackBar::valueF() const { return static_cast<float>(value()) / kStepsPerUnit; }

void SceneTrackBar::setValueF(float value) {
    setValue(static_cast<int>(std::lround(value * kStepsPerUnit)));
}

}  // namespace ps::app
