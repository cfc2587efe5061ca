// The confirmation dialog: layout, the answer in `confirmed`, and what it
// keeps between showings.

#include <gtest/gtest.h>

#include <functional>

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/picture.h"
#include "app/t_form2.h"

namespace ps::app::test {
namespace {

// Shows the dialog modally, as the firmware update does, and lets `answer`
// act on it once it is up. Returns false when the showing did not end.
bool showModally(TForm2& dialog, std::function<void()> answer) {
    // A zero timer fires only once exec's loop is running, that is once the dialog is up;
    // `answered` records that `answer` ran.
    bool answered = false;
    QTimer::singleShot(0, &dialog, [&] {
        answered = true;
        answer();
    });
    // A dialog left open would block the test: close it after a while.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] {
        timedOut = true;
        dialog.done(QDialog::Rejected);
    });
    watchdog.start(5000);
    dialog.exec();
    // True only when the answer ran and the dialog closed before the watchdog fired.
    return answered && !timedOut;
}

// The fixed geometry, font and palette the dialog has when built, before any showing.
TEST(TForm2Test, LayoutOfTheDialog) {
    TForm2 dialog;
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.size(), QSize(442, 196));
    EXPECT_EQ(dialog.pos(), QPoint(652, 439));
    EXPECT_EQ(dialog.img1->geometry(), QRect(0, 0, 442, 196));
    EXPECT_EQ(dialog.img1->picture().size(), QSize(442, 196));
    EXPECT_EQ(dialog.ilbl1->geometry(), QRect(16, 48, 417, 64));
    EXPECT_TRUE(dialog.ilbl1->wordWrap());
    EXPECT_EQ(dialog.ilbl1->font().pixelSize(), 13);
    EXPECT_EQ(dialog.ilbl1->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(dialog.btn1->geometry(), QRect(56, 138, 113, 33));
    EXPECT_EQ(dialog.btn1->text(), QStringLiteral("Yes"));
    EXPECT_EQ(dialog.btn2->geometry(), QRect(264, 138, 113, 33));
    EXPECT_EQ(dialog.btn2->text(), QStringLiteral("No"));
    EXPECT_EQ(dialog.btn1->nextInFocusChain(), dialog.btn2);
    // A new dialog starts with no answer and hidden.
    EXPECT_EQ(dialog.confirmed, 0);
    EXPECT_TRUE(dialog.isHidden());
}

TEST(TForm2Test, OnlyYesAnswersYesAndEveryShowingStartsWithoutAnAnswer) {
    enum class Answer { Yes, No, Close, Escape, EnterThenNo };
    const struct {
        const char* what;
        std::vector<Answer> answers;
        int confirmed;
    } cases[] = {
        {"yes", {Answer::Yes}, 1},
        {"no", {Answer::No}, 0},
        {"closed without an answer", {Answer::Close}, 0},
        {"escape without an answer", {Answer::Escape}, 0},
        {"yes, then closed", {Answer::Yes, Answer::Close}, 0},
        {"yes, then escape", {Answer::Yes, Answer::Escape}, 0},
        {"enter answers nothing", {Answer::EnterThenNo}, 0},
        {"yes, then enter answers nothing", {Answer::Yes, Answer::EnterThenNo}, 0},
        {"yes, then no", {Answer::Yes, Answer::No}, 0},
        {"no, then yes", {Answer::No, Answer::Yes}, 1},
    };
    // Each case shows the same dialog once per listed answer, then reads `confirmed` after the
    // last showing. For example, "yes, then closed" gives 0, which shows that each showing clears
    // the earlier Yes. "no, then yes" gives 1.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TForm2 dialog;
        for (Answer answer : test.answers) {
            const bool ended = showModally(dialog, [&] {
                switch (answer) {
                case Answer::Yes: QTest::mouseClick(dialog.btn1, Qt::LeftButton); break;
                case Answer::No: QTest::mouseClick(dialog.btn2, Qt::LeftButton); break;
                case Answer::Close: dialog.close(); break;
                case Answer::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
                // Return and Enter, on the dialog or on either button, must neither close it nor
                // answer. Space on btn2 then ends the showing as No.
                case Answer::EnterThenNo:
                    // Enter on the dialog and on either focused button leaves it open.
                    QTest::keyClick(&dialog, Qt::Key_Return);
                    QTest::keyClick(dialog.btn1, Qt::Key_Return);
                    QTest::keyClick(dialog.btn2, Qt::Key_Enter);
                    EXPECT_TRUE(dialog.isVisible());
                    EXPECT_EQ(dialog.confirmed, 0);
                    QTest::keyClick(dialog.btn2, Qt::Key_Space);
                    break;
                }
            });
            // The answer itself ended the showing, not the watchdog.
            EXPECT_TRUE(ended);
            EXPECT_TRUE(dialog.isHidden());
        }
        EXPECT_EQ(dialog.confirmed, test.confirmed);
    }
}

TEST(TForm2Test, KeepsTextAndPositionButNotTheAnswerBetweenShowings) {
    TForm2 dialog;
    const QString question = QStringLiteral(
        "Unable to determine the current module model.The firmware you currently select is suitable for "
        "module [ SRV-1 ].If you select an inappropriate firmware to update to the current module, it may "
        "cause damage.Please select YES to update, else please choose No.");
    dialog.ilbl1->setText(question);
    // The position is set once before the first showing; 200 + 170 and 200 + 200 give the (370,
    // 400) checked later.
    dialog.move(200 + 170, 200 + 200);
    ASSERT_TRUE(showModally(dialog, [&] { dialog.btn1->click(); }));
    // The second showing must still have the question and position from before the first showing.
    ASSERT_TRUE(showModally(dialog, [&] {
        EXPECT_EQ(dialog.ilbl1->text(), question);
        EXPECT_EQ(dialog.pos(), QPoint(370, 400));
        dialog.close();
    }));
    EXPECT_EQ(dialog.ilbl1->text(), question);
    EXPECT_EQ(dialog.pos(), QPoint(370, 400));
    EXPECT_EQ(dialog.confirmed, 0);  // the second showing was closed without an answer
}

TEST(TForm2Test, AnyMouseButtonOnThePictureMovesTheDialog) {
    TForm2 dialog;
    int moves = 0;
    // A counter replaces the real move, so only the calls are counted.
    dialog.startWindowMove = [&] { ++moves; };
    // A press with the left, right or middle button each starts one move, giving 3.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(dialog.img1, button, {}, QPoint(4, 4));
        QTest::mouseRelease(dialog.img1, button, {}, QPoint(4, 4));
    }
    EXPECT_EQ(moves, 3);
    // A click on a button is not a press on the picture, so the count stays at 3.
    QTest::mouseClick(dialog.btn2, Qt::LeftButton);
    EXPECT_EQ(moves, 3);
}

TEST(TForm2Test, ARightButtonDragOnThePictureEndsAtItsRelease) {
    TForm2 dialog;  // its own window move, not a recorder
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    // The global cursor is placed on the pressed point, so the drag starts from where the press
    // happened.
    QCursor::setPos(dialog.img1->mapToGlobal(QPoint(50, 20)));
    QTest::mousePress(dialog.img1, Qt::RightButton, {}, QPoint(50, 20));
    QTest::mouseMove(dialog.img1, QPoint(60, 45));
    // Moving the cursor from (50, 20) to (60, 45) shifts the dialog by the same (10, 25).
    EXPECT_EQ(dialog.pos(), start + QPoint(10, 25));
    QTest::mouseRelease(dialog.img1, Qt::RightButton, {}, QPoint(60, 45));
    // After the release, moving the mouse no longer drags, so the position stays at start + (10,
    // 25).
    QTest::mouseMove(dialog.img1, QPoint(5, 5));
    EXPECT_EQ(dialog.pos(), start + QPoint(10, 25));
    dialog.close();
}

}  // namespace
}  // namespace ps::app::test
