#pragma once
// Moving a borderless window with the pointer, started from a mouse press on
// one of its drag areas (the banners, the dialog's picture).
//
// With the left button alone the window system moves the window, as if its
// title bar were dragged (Wayland, Windows, macOS). With any other button the
// window system would wait for a left-button release that never comes (it
// would glue the window to the pointer), so the window follows the pointer
// itself until the button that started the move is released. On X11, and
// where the window system cannot move windows, the left button is followed
// the same way.

class QWidget;

namespace ps::app {

// Call from the press handler while the button is still down.
void moveWithPointer(QWidget& window);

}  // namespace ps::app
