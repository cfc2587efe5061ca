#pragma once
// The window's poll timer component: a QTimer that is also the link core's
// PollTimer. Its timeout runs on the GUI thread between other events; a tick
// that falls due while a handler runs is delivered after it, and missed
// ticks do not pile up.

#include <QTimer>

#include "link/front_end.h"

namespace ps::app {

class Timer : public QTimer, public ps::link::PollTimer {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;
};

}  // namespace ps::app
