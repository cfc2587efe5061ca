#pragma once
// Waiting in a GoogleTest test for something the event loop brings about.
// (QtTest's QTRY macros report their failures to QtTest, where GoogleTest
// never sees them: a test using them passes whatever happens.)

#include <QElapsedTimer>
#include <QtTest/QTest>

namespace ps::app::test {

// Runs the event loop until `condition` holds; false after `timeout` ms.
template <typename Condition>
bool waitFor(Condition condition, int timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout) return false;
        QTest::qWait(20);
    }
    return true;
}

}  // namespace ps::app::test
