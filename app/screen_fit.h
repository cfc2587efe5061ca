#pragma once
// Keeping a window reachable: a window placed where part of it would lie
// off the screen (a small screen, a large scale factor) is moved just enough
// to lie wholly on the screen's available area.

#include <QPoint>
#include <QRect>

class QWidget;

namespace ps::app {

// The top left corner for a window whose frame is `frame`: its own where the
// frame lies wholly inside `available`, otherwise the nearest one that puts
// it inside. A frame larger than `available` keeps its top left corner
// on it, so the title end (the header and the side bar) stays reachable.
QPoint positionOnScreen(const QRect& frame, const QRect& available);

// Moves the top-level `window` by positionOnScreen on the screen that holds
// the centre of its frame (the primary screen when none does).
void keepOnScreen(QWidget& window);

}  // namespace ps::app
