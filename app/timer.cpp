/*
 * Each PollTimer call forwards to the QTimer member of the same name.
 */
#include "app/timer.h"

namespace ps::app {

Timer::Timer(QObject* parent) : QTimer(parent) {}

void Timer::start() { QTimer::start(); }

void Timer::stop() { QTimer::stop(); }

bool Timer::isActive() const { return QTimer::isActive(); }

}  // namespace ps::app
