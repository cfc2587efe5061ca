/*
 * Builds the flat style sheet and sets it on a horizontal slider; showTicks later replaces the
 * whole sheet with the same rules plus a tick colour.
 */
#include "app/track_bar.h"

namespace ps::app {
namespace {

// Adds the colour rule only for a non-empty tickColor, so the constructor's empty string gives the
// flat look with no colour rule.
QString trackStyleSheet(const QString& tickColor) {
    QString sheet = QStringLiteral(
        "QSlider { background: transparent; }"
        "QSlider::groove:horizontal { height: 4px; margin: 0 10px; border-radius: 2px;"
        "  background: #1a1a1a; border: 1px solid #5a5a5a; }"
        "QSlider::sub-page:horizontal { margin: 0 0 0 10px; border-radius: 2px;"
        "  background: #F69E2D; border: 1px solid #8a5a1c; }"
        "QSlider::handle:horizontal { width: 9px; margin: -7px 0; border-radius: 2px;"
        "  background: #d8d8d8; border: 1px solid #202020; }"
        "QSlider::handle:horizontal:hover { background: #ffffff; }"
        "QSlider::handle:horizontal:disabled { background: #7a7a7a; }"
        // The keyboard focus: an accent outline around the bar and its thumb.
        "QSlider:focus { border: 1px dotted #F69E2D; border-radius: 2px; }"
        "QSlider::handle:horizontal:focus { background: #FFE2B8; border: 1px solid #F69E2D; }");
    if (!tickColor.isEmpty()) sheet += QStringLiteral("QSlider { color: %1; }").arg(tickColor);
    return sheet;
}

}  // namespace

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Page and single steps of 1 make a click on the track, Page Up/Down and the arrow keys all
    // move the position by exactly one.
    setPageStep(1);
    setSingleStep(1);
    setTickPosition(QSlider::NoTicks);
    // StrongFocus takes focus from both Tab and a click, so the QSlider:focus outline appears
    // either way.
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(trackStyleSheet(QString()));
}

void TrackBar::showTicks(const QColor& color) {
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    // A new setStyleSheet replaces the earlier sheet, so the sheet is rebuilt in full;
    // color.name() gives the #rrggbb form.
    setStyleSheet(trackStyleSheet(color.name()));
}

}  // namespace ps::app
