// The standard error display: an exception that ends a handler is shown with
// its message (an object that is not an exception with ""), and the event
// loop goes on.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtTest/QTest>

#include "app/error_display.h"
#include "app/picture.h"
#include "app/track_bar.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

// Each case pairs a handler that ends by throwing with the text the error display must show for
// it. The `what` field only labels the trace.
struct Thrower {
    const char* what;
    std::function<void()> handler;
    const char* shown;
};

TEST(ErrorDisplayTest, ShowsTheMessageOfWhatEndsAHandler) {
    // The third case checks that non-ASCII bytes in a message survive, since the expected text
    // also goes through QString::fromUtf8. The last case throws an int rather than an exception,
    // so the display gets an empty message.
    const Thrower throwers[] = {
        {"runtime error", [] { throw std::runtime_error("Cannot open file /tmp/missing.svo"); },
         "Cannot open file /tmp/missing.svo"},
        {"conversion error", [] { throw std::invalid_argument("'$G1' is not a valid integer value"); },
         "'$G1' is not a valid integer value"},
        {"UTF-8 message", [] { throw std::runtime_error("Cannot open file /tmp/\xC3\xBC.svo"); },
         "Cannot open file /tmp/\xC3\xBC.svo"},
        {"not an exception", [] { throw 42; }, ""},
    };
    for (const Thrower& thrower : throwers) {
        SCOPED_TRACE(thrower.what);
        // A fresh recorder each round, so every case must produce exactly one message of its own.
        ErrorRecorder recorder;
        EXPECT_FALSE(guarded(thrower.handler));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages.front(), QString::fromUtf8(thrower.shown));
    }
    // A handler that returns normally makes guarded return true and shows nothing.
    ErrorRecorder recorder;
    EXPECT_TRUE(guarded([] {}));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(ErrorDisplayTest, EventLoopGoesOnAfterAHandlerThrows) {
    ErrorRecorder recorder;
    QEventLoop loop;
    std::vector<const char*> ran;
    // The handlers run from timers at 0, 5 and 10 ms, each as its own event. The 5000 ms timer
    // ends the loop with 1, so an exec result of 0 proves the third timer ran after both throws.
    QTimer::singleShot(0, &loop, [&] {
        guarded([&] {
            ran.push_back("first");
            throw std::runtime_error("first handler failed");
        });
    });
    QTimer::singleShot(5, &loop, [&] {
        guarded([&] {
            ran.push_back("second");
            throw 7;
        });
    });
    QTimer::singleShot(10, &loop, [&] {
        ran.push_back("third");
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(ran, (std::vector<const char*>{"first", "second", "third"}));
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0], QStringLiteral("first handler failed"));
    // The int thrown by the second handler gives an empty QString, as in the first test.
    EXPECT_EQ(recorder.messages[1], QString());
}

TEST_F(WindowTest, ExceptionFromAWindowHandlerIsShownAndTheWindowGoesOn) {
    ErrorRecorder recorder;
    // A move the window system refuses with an error ends the handler.
    form->startWindowMove = [] { throw std::runtime_error("window move refused"); };
    QTest::mousePress(form->img1, Qt::RightButton, {}, QPoint(3, 3));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages.front(), QStringLiteral("window move refused"));
    // Other handlers still run afterwards.
    form->rztrAngle->setValue(40);
    settle();
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("Servo Angle: 40"));
}

TEST(ErrorDisplayTest, FailingDisplayIsContained) {
    // The display itself throws here; guarded must still return false without letting that second
    // exception escape. The old display is restored afterwards so later tests get it back.
    const ErrorDisplay previous = setErrorDisplay([](const QString&) { throw std::runtime_error("display broke"); });
    EXPECT_FALSE(guarded([] { throw std::runtime_error("x"); }));
    setErrorDisplay(previous);
}

}  // namespace
}  // namespace ps::app::test
