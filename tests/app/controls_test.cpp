// How the window's controls behave: spin edits, check box handlers, the
// message log, dragging, the side bar and the links.

#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDial>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "app/auto_size.h"
#include "app/background_thread.h"
#include "app/corner_button.h"
#include "app/image_button.h"
#include "app/log_memo.h"
#include "app/page_control.h"
#include "app/picture.h"
#include "app/scene_label.h"
#include "app/scene_track_bar.h"
#include "app/spin_edit.h"
#include "app/window_move.h"
#include "common/open_values.h"
#include "wait_for.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

// ---- Spin edit ----

enum class Action { None, ProgramSets, StepUp, StepDown, Types };

// One row of the spin edit table: the unit, range and increment, a start value set by the program,
// one action, and the value and text the edit must end with. `amount` is the program value for
// ProgramSets and the number of key presses for StepUp and StepDown.
struct SpinCase {
    const char* what;
    const char* unit;
    double minimum, maximum, increment;
    double start;  // set by the program
    Action action;
    double amount;       // value for ProgramSets, steps for StepUp/StepDown
    const char* typed;   // text for Types
    double value;        // expected
    const char* shown;   // expected text
};

// A program value outside the range is kept as it is (12.0 with maximum 10.5) and only its text is
// rounded. A step from outside the range either enters it (12.0 down gives 10.5, 28.627 up gives
// 29) or, when it would go further out, leaves the value alone. A typed value is limited to the
// range and rounded to a tenth ("55.55" gives 55.6). Seven steps of 0.2 from 1.5 must land on 2.9.
const SpinCase kSpinCases[] = {
    {"program value above the range is kept", "S", 0, 10.5, 0.2, 1.5, Action::ProgramSets, 12.0, "", 12.0, "12.0 S"},
    {"program value below the range is kept", "%", 29, 100, 0.1, 60, Action::ProgramSets, 19.6078431, "", 19.6078431, "19.6 %"},
    {"program value shows rounded", "S", 0, 10.5, 0.2, 1.5, Action::ProgramSets, 8.466, "", 8.466, "8.5 S"},
    {"step up adds the increment", "S", 0, 10.5, 0.2, 1.5, Action::StepUp, 1, "", 1.7, "1.7 S"},
    {"steps keep whole tenths", "S", 0, 10.5, 0.2, 1.5, Action::StepUp, 7, "", 2.9, "2.9 S"},
    {"step up stops at the maximum", "S", 0, 10.5, 0.2, 10.4, Action::StepUp, 1, "", 10.5, "10.5 S"},
    {"step down stops at the minimum", "%", 29, 100, 0.1, 29, Action::StepDown, 1, "", 29, "29.0 %"},
    {"step down from above the range enters it", "S", 0, 10.5, 0.2, 12.0, Action::StepDown, 1, "", 10.5, "10.5 S"},
    {"step up from above the range keeps it", "S", 0, 10.5, 0.2, 12.0, Action::StepUp, 1, "", 12.0, "12.0 S"},
    {"step up from below the range enters it", "%", 29, 100, 0.1, 28.627, Action::StepUp, 1, "", 29, "29.0 %"},
    {"typed value above the range is limited", "S", 0, 10.5, 0.2, 1.5, Action::Types, 0, "12", 10.5, "10.5 S"},
    {"typed value below the range is limited", "%", 29, 100, 0.1, 60, Action::Types, 0, "5 %", 29, "29.0 %"},
    {"typed value is rounded to a tenth", "%", 29, 100, 0.1, 60, Action::Types, 0, "55.55", 55.6, "55.6 %"},
    {"typed value with its unit", "S", 0, 10.5, 0.2, 1.5, Action::Types, 0, "2.4 S", 2.4, "2.4 S"},
};

#if defined(__linux__)
// A background thread no longer takes the GUI thread's processor when it
// wakes up; the thread that asks is not changed.
TEST(BackgroundThreadTest, GivesWayToTheGuiThread) {
    // Starts at -1 so the check below fails if the lambda never ran.
    int policy = -1;
    // The call is made on a new thread so that the thread running the test can be checked
    // afterwards and must still have SCHED_OTHER.
    std::thread helper([&policy] {
        giveWayToTheGuiThread();
        // With pid 0 this reads the policy of the calling thread, here the helper.
        policy = sched_getscheduler(0);
    });
    helper.join();
    EXPECT_EQ(policy, SCHED_BATCH);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

// Work run at the lowest priority runs on a thread of nice 19 and is over
// when the call returns; what it throws reaches the caller, whose own
// priority stays as it was.
TEST(BackgroundThreadTest, RunsWorkAtTheLowestPriorityAndPassesOnItsErrors) {
    // Read before the work so that the caller's nice value can be compared after the throwing call
    // as well.
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // -100 lies outside the nice range, so only a value the work really read can pass.
    int workNice = -100;
    pid_t workThread = 0;
    runAtLowestPriority([&] {
        // workThread stays 0 unless the work ran. Because it is compared with the caller's id
        // right after the call, without a join, the work must be over when runAtLowestPriority
        // returns.
        workThread = gettid();
        workNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    });
    EXPECT_EQ(workNice, 19);
    EXPECT_NE(workThread, 0);
    EXPECT_NE(workThread, gettid());
    // The exception is thrown on the worker thread and must reach this thread as the same type.
    EXPECT_THROW(runAtLowestPriority([] { throw std::runtime_error("damaged"); }), std::runtime_error);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
}
#endif

// An auto-sized label fits its caption at once; one the window keeps hidden
// is sized when it shows, with the caption and font it has by then.
TEST(AutoSizeTest, HiddenLabelsAreSizedWhenTheyShow) {
    // Both labels are children of `page`, so they are deleted with it when the test ends.
    QWidget page;  // never shown: a label shows to its page all the same
    auto* shown = new QLabel(&page);
    shown->setText(QStringLiteral("A caption far wider than a new label is"));
    autoSize(shown);
    // A label that counts as shown takes its size hint at once.
    EXPECT_EQ(shown->size(), shown->sizeHint());

    auto* hidden = new QLabel(&page);
    hidden->hide();
    // Recorded so the test can show that autoSize leaves a hidden label's size unchanged.
    const QSize unsized = hidden->size();
    hidden->setText(QStringLiteral("A caption far wider than a new label is"));
    autoSize(hidden);
    EXPECT_EQ(hidden->size(), unsized);
    // Font and caption change after the first autoSize call. The size on showing must follow these
    // later ones, so a size worked out at call time would fail here.
    QFont font = hidden->font();
    font.setPixelSize(30);
    hidden->setFont(font);
    hidden->setText(QStringLiteral("Its caption changed while it was hidden"));
    autoSize(hidden);
    hidden->show();
    EXPECT_EQ(hidden->size(), hidden->sizeHint());
    // Rules out a size hint that happens to equal the untouched size.
    EXPECT_GT(hidden->width(), unsized.width());

    // Hidden again and changed: sized again at the next showing.
    hidden->hide();
    // A shorter caption: the label must shrink to the new hint and not keep its wider size.
    hidden->setText(QStringLiteral("Short"));
    autoSize(hidden);
    hidden->show();
    EXPECT_EQ(hidden->size(), hidden->sizeHint());
}

// Each row builds a fresh edit, so no row depends on the one before. SCOPED_TRACE puts the row's
// description into any failure.
TEST(SpinEditTest, KeepsProgramValuesAndKeepsTheUserInRangeAndStep) {
    for (const SpinCase& row : kSpinCases) {
        SCOPED_TRACE(row.what);
        SpinEdit edit(QString::fromLatin1(row.unit));
        edit.setRange(row.minimum, row.maximum);
        edit.setIncrement(row.increment);
        // The start is set through the program path, so starts outside the range (12.0, 28.627)
        // reach the edit unchanged.
        edit.setValue(row.start);
        switch (row.action) {
        case Action::None: break;
        case Action::ProgramSets: edit.setValue(row.amount); break;
        case Action::StepUp:
            // `amount` is a double. The cast turns it into a number of key presses, one increment
            // each.
            for (int step = 0; step < static_cast<int>(row.amount); ++step) QTest::keyClick(&edit, Qt::Key_Up);
            break;
        case Action::StepDown:
            for (int step = 0; step < static_cast<int>(row.amount); ++step) QTest::keyClick(&edit, Qt::Key_Down);
            break;
        case Action::Types:
            // Selecting everything makes the typed text replace the shown text instead of being
            // inserted into it. Return then commits it.
            edit.selectAll();
            QTest::keyClicks(&edit, QString::fromLatin1(row.typed));
            QTest::keyClick(&edit, Qt::Key_Return);
            break;
        }
        EXPECT_NEAR(edit.value(), row.value, 1e-9);
        // Value and text are checked apart because they differ on purpose: 8.466 stays the value
        // while the text shows "8.5 S".
        EXPECT_EQ(edit.text(), QString::fromLatin1(row.shown));
    }
}

TEST(SpinEditTest, DisabledEditTakesNoInput) {
    SpinEdit edit(QStringLiteral("S"));
    edit.setRange(0, 10.5);
    edit.setIncrement(0.2);
    edit.setValue(1.5);
    edit.setEnabled(false);
    QTest::keyClick(&edit, Qt::Key_Up);
    // Both the key press and a direct stepBy call must leave a disabled edit at 1.5.
    edit.stepBy(3);
    EXPECT_DOUBLE_EQ(edit.value(), 1.5);
}

TEST(SpinEditTest, ShowsTheLocaleSeparator) {
    SpinEdit edit(QStringLiteral("%"));
    edit.setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit.setRange(29, 100);
    edit.setValue(60.04);
    // The German locale's comma is the separator, and 60.04 shows with one decimal as "60,0 %".
    EXPECT_EQ(edit.text(), QStringLiteral("60,0 %"));
}

TEST(SpinEditTest, ReadsPointAndCommaAsTheDecimalSeparatorInEveryLocale) {
    const struct {
        const char* what;
        QLocale locale;
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {"point in a German locale", QLocale(QLocale::German, QLocale::Germany), "3.5", 3.5, "3,5 S"},
        {"comma in a German locale", QLocale(QLocale::German, QLocale::Germany), "3,5", 3.5, "3,5 S"},
        {"comma in the C locale", QLocale::c(), "2,5", 2.5, "2.5 S"},
        {"point in the C locale", QLocale::c(), "2.5 S", 2.5, "2.5 S"},
        {"comma in an English locale", QLocale(QLocale::English, QLocale::UnitedStates), ",5", 0.5, "0.5 S"},
        {"second separator is refused", QLocale::c(), "1,2,5", 1.3, "1.3 S"},  // typed as "1,25"
        {"separator alone restores the value", QLocale::c(), ",", 1.5, "1.5 S"},
        {"sign alone restores the value", QLocale(QLocale::German, QLocale::Germany), "-", 1.5, "1,5 S"},
        {"letters are refused", QLocale::c(), "x", 1.5, "1.5 S"},
    };
    // Every row starts at 1.5, so the rows whose input is refused or empty expect 1.5 back. In
    // "1,2,5" the second comma is refused, which leaves "1,25", and that rounds to 1.3.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        SpinEdit edit(QStringLiteral("S"));
        edit.setLocale(row.locale);
        edit.setRange(0, 10.5);
        edit.setIncrement(0.2);
        edit.setValue(1.5);
        edit.selectAll();
        QTest::keyClicks(&edit, QString::fromLatin1(row.typed));
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_NEAR(edit.value(), row.value, 1e-9);
        EXPECT_EQ(edit.text(), QString::fromLatin1(row.shown));
    }
}

TEST(SpinEditTest, ParsesOnlyPlainDecimalNumbers) {
    // parseNumber accepts one point or comma and an optional minus sign. Grouping, exponents,
    // spaces, hex, inf, nan, an empty text, or a separator or sign on its own all give nullopt.
    EXPECT_EQ(SpinEdit::parseNumber(QStringLiteral("10,5")), std::optional<double>(10.5));
    EXPECT_EQ(SpinEdit::parseNumber(QStringLiteral("-0.4")), std::optional<double>(-0.4));
    for (const char* text : {"1,000.5", "1.000,5", "1e3", "", ",", "-", "1 000", "0x10", "inf", "nan"}) {
        EXPECT_EQ(SpinEdit::parseNumber(QString::fromLatin1(text)), std::nullopt) << text;
    }
}

TEST(SpinEditTest, LeavingOrEnterWithoutTypingKeepsTheProgramValue) {
    QWidget window;
    // The line edit gives the focus somewhere to go. It is moved down so the two widgets do not
    // overlap.
    auto* edit = new SpinEdit(QStringLiteral("%"), &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->setRange(29, 100);
    edit->setIncrement(0.1);
    // The value has more digits than the text shows. Re-reading the shown "32.5 %" would change
    // the value and emit valueChanged.
    edit->setValue(32.549019607843135);  // as a decoder sets it, shown "32.5 %"
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes need an active window, so the test waits until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy changes(edit, &SpinEdit::valueChanged);
    edit->setFocus(Qt::TabFocusReason);
    // Return without typing, then focus leaving and returning by tab and by mouse: none of these
    // may commit the shown text.
    QTest::keyClick(edit, Qt::Key_Return);
    other->setFocus(Qt::TabFocusReason);
    edit->setFocus(Qt::MouseFocusReason);
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(edit->value(), 32.549019607843135);
    EXPECT_EQ(changes.count(), 0);
    // Typing is an edit, even of the text already shown.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // Typing the same text as shown still counts as an edit. Leaving then commits exactly 32.5 in
    // place of the longer program value.
    QTest::keyClicks(edit, QStringLiteral("32.5"));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_DOUBLE_EQ(edit->value(), 32.5);
}

// ---- Check boxes ----

TEST_F(WindowTest, OverloadBoxEnablesTheLevelEditsOnEveryChange) {
    const std::vector<SpinEdit*> edits = {form->edtL1Time, form->edtL2Time, form->edtL3Time,
                                          form->edtL1PWM,  form->edtL2PWM,  form->edtL3PWM};
    const struct {
        const char* how;
        std::function<void()> act;
        bool enabled;
    } steps[] = {
        {"checked by code", [&] { form->ckOLpro->setChecked(true); }, true},
        {"unchecked by code", [&] { form->ckOLpro->setChecked(false); }, false},
        {"clicked by the user", [&] { QTest::mouseClick(form->ckOLpro, Qt::LeftButton, {}, QPoint(6, 8)); }, true},
        {"space bar", [&] { QTest::keyClick(form->ckOLpro, Qt::Key_Space); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        step.act();
        // settle() processes pending events, so a handler that runs later than the change also
        // counts.
        settle();
        for (SpinEdit* edit : edits) EXPECT_EQ(edit->isEnabled(), step.enabled) << edit->objectName().toStdString();
    }
}

// ---- Message log ----

TEST(LogMemoTest, AppendsClearsAndDeletesTheLastLine) {
    enum class Op { Append, DeleteLast, Clear };
    const struct {
        const char* what;
        std::vector<std::pair<Op, const char*>> ops;
        QStringList lines;
    } cases[] = {
        {"appends in order", {{Op::Append, "Info:Adapter"}, {Op::Append, "Adapter plug-in!"}},
         {"Info:Adapter", "Adapter plug-in!"}},
        {"deletes the last line only", {{Op::Append, "a"}, {Op::Append, "b"}, {Op::Append, "c"}, {Op::DeleteLast, ""}},
         {"a", "b"}},
        {"progress replaces its line", {{Op::Append, "Update....Don't Remove device!"}, {Op::DeleteLast, ""},
                                        {Op::Append, "0%"}, {Op::DeleteLast, ""}, {Op::Append, "50%"}},
         {"50%"}},
        {"deleting the only line empties", {{Op::Append, "a"}, {Op::DeleteLast, ""}}, {}},
        {"deleting from an empty log does nothing", {{Op::DeleteLast, ""}, {Op::Append, "x"}}, {"x"}},
        {"clear then append", {{Op::Append, "a"}, {Op::Append, "b"}, {Op::Clear, ""}, {Op::Append, "c"}}, {"c"}},
        {"an empty line in the middle stays", {{Op::Append, "a"}, {Op::Append, ""}, {Op::Append, "b"}},
         {"a", "", "b"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh memo per case, so each expected list holds only that case's lines.
        LogMemo memo;
        for (const auto& [op, text] : test.ops) {
            switch (op) {
            case Op::Append: memo.appendLine(QString::fromLatin1(text)); break;
            case Op::DeleteLast: memo.deleteLastLine(); break;
            case Op::Clear: memo.clearLines(); break;
            }
        }
        EXPECT_EQ(memo.lines(), test.lines);
    }
}

TEST_F(WindowTest, CoreLogWritesUtf8LinesIntoTheMemo) {
    ps::link::MessageLog& log = form->messageLog();
    // The literal is split so that the hex escape ends after 9C and does not take in the digit 1.
    // The bytes must be read as UTF-8 to show U+00DC.
    log.appendLine("Info:Servo-Adapter \xC3\x9C" "1.2");
    log.appendLine("Adapter plug-in!");
    // Removes "Adapter plug-in!", leaving the window's starting version line and the first line.
    log.deleteLastLine();
    log.repaint();
    EXPECT_EQ(form->cxm1->lines(),
              (QStringList{QStringLiteral("V0.147"), QStringLiteral("Info:Servo-Adapter \u00DC1.2")}));
    // Clearing through the core log also removes the version line the window started with.
    log.clear();
    EXPECT_TRUE(form->cxm1->lines().isEmpty());
}

// ---- Dragging ----

TEST_F(WindowTest, AnyMouseButtonOnTheBannersStartsAWindowMove) {
    const char* areas[] = {"img1", "img2", "vgbckgrndBackground1"};
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    for (const char* area : areas) {
        for (Qt::MouseButton button : buttons) {
            SCOPED_TRACE(std::string(area) + " button " + std::to_string(button));
            // Each press on a banner area must raise windowMoves by exactly one, whatever the
            // button. The release between presses keeps the next press independent.
            const int before = windowMoves;
            QTest::mousePress(child(area), button, {}, QPoint(5, 5));
            EXPECT_EQ(windowMoves, before + 1);
            QTest::mouseRelease(child(area), button, {}, QPoint(5, 5));
        }
    }
    // Other areas do not move the window.
    const int before = windowMoves;
    // Presses on img4 and img7 must leave windowMoves unchanged.
    QTest::mousePress(form->img4, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(form->img7, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(windowMoves, before);
}

TEST_F(WindowTest, ADragWithAnyButtonEndsWhenThatButtonIsReleased) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The window move is pointed at moveWithPointer, so the window really follows the pointer
    // instead of only being counted.
    form->startWindowMove = [this] { moveWithPointer(*form); };
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
        for (const char* area : {"img1", "img2"}) {
            SCOPED_TRACE(std::string(area) + " button " + std::to_string(button));
            QWidget* banner = child(area);
            const QPoint start = form->pos();
            // The cursor is placed at the press point, so moving from (100,20) to (130,40) must
            // shift the window by (30,20).
            QCursor::setPos(banner->mapToGlobal(QPoint(100, 20)));
            QTest::mousePress(banner, button, {}, QPoint(100, 20));
            QTest::mouseMove(banner, QPoint(130, 40));
            EXPECT_EQ(form->pos(), start + QPoint(30, 20));
            QTest::mouseRelease(banner, button, {}, QPoint(100, 20));
            // Released: the window no longer follows the pointer.
            const QPoint released = form->pos();
            // Two moves after the release: the window must stay where it was.
            QTest::mouseMove(banner, QPoint(10, 10));
            QTest::mouseMove(banner, QPoint(60, 30));
            EXPECT_EQ(form->pos(), released);
        }
    }
}

// ---- Side bar ----

TEST_F(WindowTest, EachButtonRunsItsOneCommandAndOnlyExitCloses) {
    // No adapter is attached: the device commands refuse with their own line
    // (DEFAULT silently), OPEN and SAVE ask for a file (cancelled here).
    const struct {
        const char* button;
        // The one line each button must leave in the cleared log.
        const char* logged;  // nullptr: nothing
        // How often the open and save file questions must be asked: 0 or 1.
        int opens, saves;
        bool closes;
    } buttons[] = {
        {"vgcrnrbtnCornerButton1", "Error 01:Please check connect of module!", 0, 0, false},
        {"imgRead", "Error 01:Please check connect of module!", 0, 0, false},
        {"vgcrnrbtnCornerButton2", "Error 05:Please check connect or module", 0, 0, false},
        {"img5", "Error 05:Please check connect or module", 0, 0, false},
        {"vgcrnrbtnCornerButton3", nullptr, 1, 0, false},
        {"imgOpen", nullptr, 1, 0, false},
        {"vgcrnrbtnCornerButton4", nullptr, 0, 1, false},
        {"imgSave", nullptr, 0, 1, false},
        {"vgcrnrbtnCornerButton5", "Error :Please check connect of module!", 0, 0, false},
        {"imgUPF", "Error :Please check connect of module!", 0, 0, false},
        {"vgcrnrbtnCornerButton9", nullptr, 0, 0, false},
        {"vgcrnrbtnCornerButton6", nullptr, 0, 0, true},
        {"imgEXIT", nullptr, 0, 0, true},
    };
    for (const auto& row : buttons) {
        SCOPED_TRACE(row.button);
        // Shown again in every row because the exit rows close the window.
        form->show();
        form->cxm1->clearLines();
        // The recorders are reset per row, so each row's counts are its own. An OPEN button must
        // ask exactly once, with filter index 1.
        files.openFilterIndexes.clear();
        files.saveQuestions = 0;
        QSignalSpy closed(form.get(), &TForm1::closed);
        child<QAbstractButton>(row.button)->click();
        settle();
        EXPECT_EQ(closed.count(), row.closes ? 1 : 0);
        EXPECT_EQ(form->isVisible(), !row.closes);
        EXPECT_EQ(form->cxm1->lines(), row.logged ? QStringList{QString::fromLatin1(row.logged)} : QStringList{});
        EXPECT_EQ(files.openFilterIndexes, row.opens ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(files.saveQuestions, row.saves);
    }
    // With no adapter, no button may have sent a request to the simulated adapter.
    EXPECT_TRUE(simulator().requests().empty());
}

TEST_F(WindowTest, DisabledDefaultButtonDoesNothing) {
    form->show();
    form->vgcrnrbtnCornerButton9->setEnabled(false);
    QSignalSpy clicked(form->vgcrnrbtnCornerButton9, &QAbstractButton::clicked);
    QTest::mouseClick(form->vgcrnrbtnCornerButton9, Qt::LeftButton);
    // Both a mouse click and a programmatic click() are tried. Neither may emit clicked or close
    // the window.
    form->vgcrnrbtnCornerButton9->click();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(form->isVisible());
}

TEST(CornerButtonTest, HoverAndPressAnimateTheFill) {
    CornerButton button;
    button.resize(89, 28);
    button.show();
    // The fill starts at the top colour. Pressing and releasing must move it to the pressed colour
    // and away again, each within 1000 ms.
    EXPECT_EQ(button.fillColor(), QColor(CornerButtonStyle::kFillTop));
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return button.fillColor() == QColor(CornerButtonStyle::kPressedFill); }, 1000));
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return button.fillColor() != QColor(CornerButtonStyle::kPressedFill); }, 1000));
}

// ---- Links, hidden buttons and the demonstration page ----

TEST_F(WindowTest, SupportAreaOpensTheSocialMediaPage) {
    // A right click must open nothing. Only a left click opens exactly one address.
    QTest::mouseClick(form->img8, Qt::RightButton);
    EXPECT_TRUE(openedUrls.empty());
    QTest::mouseClick(form->img8, Qt::LeftButton);
    ASSERT_EQ(openedUrls.size(), 1u);
    const auto address = ps::open_values::kSocialMediaAddress;
    // The expected string is built from data and size, which does not need a terminating null.
    EXPECT_EQ(openedUrls.front().toString().toStdString(), std::string(address.data(), address.size()));
    // Opening the page adds nothing to the log beyond the version line.
    EXPECT_EQ(form->cxm1->lines(), QStringList{QStringLiteral("V0.147")});
}

TEST_F(WindowTest, HiddenTestButtonLogsAndHidesTheInnerTabs) {
    // The tabs are made visible first so that hiding them can be observed.
    form->cxpgcntrl1->setTabsVisible(true);
    form->btn1->click();
    EXPECT_EQ(form->cxm1->lines(), (QStringList{QStringLiteral("V0.147"), QStringLiteral("Test")}));
    EXPECT_FALSE(form->cxpgcntrl1->tabsVisible());
}

TEST_F(WindowTest, DemonstrationPageHandlers) {
    form->vgcrnrbtnCornerButton8->click();
    EXPECT_EQ(form->vgmMemo1->toPlainText(), QStringLiteral("Memo\nThis is test"));

    form->vgtrckbrTrackBar2->setValueF(37.5f);
    // The label takes 37.5 from the track bar as "Servo Neutral: 37", without the fraction. The
    // page change handler then shows the value itself, "37.5", and 0.0 as "0".
    EXPECT_EQ(form->vglblLabel1->text(), QStringLiteral("Servo Neutral: 37"));
    form->cxpgcntrl2Change();
    EXPECT_EQ(form->vglblLabel1->text(), QStringLiteral("37.5"));
    form->vgtrckbrTrackBar2->setValueF(0.0f);
    form->cxpgcntrl2Change();
    EXPECT_EQ(form->vglblLabel1->text(), QStringLiteral("0"));

    // The angle button's value becomes the label's rotation in degrees.
    form->vgnglbtnAngleButton1->setValue(90);
    EXPECT_DOUBLE_EQ(form->vglblLabel1->rotation(), 90.0);
}

}  // namespace
}  // namespace ps::app::test
