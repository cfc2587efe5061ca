#pragma once
// A horizontal track bar with an integer position. Setting the position
// limits it to the range, and valueChanged (the change handler's signal) is
// emitted only when the stored position changes: QSlider already behaves so,
// this class adds the window's flat look (track inset 10, 4 pixels wide).

#include <QSlider>

namespace ps::app {

class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);

    // Tick marks below the track in `color` (one per position).
    void showTicks(const QColor& color);
};

}  // namespace ps::app
