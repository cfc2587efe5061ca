#pragma once
// One background thread that draws pictures while the GUI thread goes on
// building the window (Picture::drawAhead). Jobs run one after the other in
// the order given; the thread ends when it runs out of work and starts again
// for the next job. A job paints on images only: no widget, no pixmap.

#include <functional>
#include <future>

#include <QImage>

namespace ps::app {

std::future<QImage> drawInBackground(std::function<QImage()> job);

}  // namespace ps::app
