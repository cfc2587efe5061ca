// The window as a user meets it: a real X server and window manager, real
// pointer and key events (xdotool), the real dialogs. READ, WRITE after a
// keyboard change, UPF answered with Escape on the confirmation dialog,
// drags with every mouse button, and Tab through the FamilyA page.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest/QTest>

#include "app/corner_button.h"
#include "app/device_backend.h"
#include "app/log_memo.h"
#include "app/picture.h"
#include "app/spin_edit.h"
#include "app/t_form1.h"
#include "app/t_form2.h"
#include "app/track_bar.h"
#include "params/params_front_end.h"
#include "params/param_block.h"
#include "sim/simulated_adapter.h"
#include "wait_for.h"
#include "xcb_session.h"

namespace ps::app::test {
namespace {

constexpr int kWait = 15000;  // ms for anything the X server and the window do

// Runs xdotool and waits for it with the event loop running, so that a
// handler it starts (even one with a modal dialog) runs meanwhile.
bool xdo(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000)) return false;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Lets the window handle what the X server sent for `milliseconds`.
void settle(int milliseconds = 300) { QTest::qWait(milliseconds); }

QString lastLine(const TForm1& form) {
    const QStringList lines = form.cxm1->lines();
    return lines.isEmpty() ? QString() : lines.last();
}

QString focusName() {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused->objectName() : QStringLiteral("(none)");
}

class XcbWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xServerProblem.empty()) GTEST_SKIP() << xServerProblem;
    }

    // The window on the simulator in `state`, shown and active, the adapter
    // attached.
    void start(sim::SimState state) {
        form = std::make_unique<TForm1>(DeviceBackend::simulated(std::move(state), DeviceBackend::Timing::Instant));
        form->Form2 = new TForm2(form.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kWait));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kWait));
        ASSERT_TRUE(waitFor([&] { return form->cxm1->lines().contains(QStringLiteral("Adapter plug-in!")); }, kWait));
    }

    void TearDown() override {
        // A test that failed halfway leaves no button held for the next.
        if (xServerProblem.empty()) {
            for (const char* button : {"1", "2", "3"}) xdo({QStringLiteral("mouseup"), QString::fromLatin1(button)});
        }
    }

    QString window() const { return QString::number(form->winId()); }

    // Moves the pointer over `widget` (at `at` in its pixels, else its centre).
    bool pointAt(const QWidget* widget, QPoint at = QPoint(-1, -1)) {
        if (at.x() < 0) at = widget->rect().center();
        const QPoint inWindow = widget->mapTo(form.get(), at);
        return xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window(), QString::number(inWindow.x()),
                    QString::number(inWindow.y())});
    }

    bool click(const QWidget* widget) {
        return pointAt(widget) && xdo({QStringLiteral("click"), QStringLiteral("1")});
    }

    bool key(const QString& name) { return xdo({QStringLiteral("key"), name}); }

    // A picture of the whole screen into $PS_XCB_SHOTS/<name>.png, for a look by eye.
    void shot(const char* name) {
        const QString directory = qEnvironmentVariable("PS_XCB_SHOTS");
        if (directory.isEmpty()) return;
        QGuiApplication::primaryScreen()->grabWindow(0).save(directory + QLatin1Char('/') +
                                                              QLatin1String(name) + QStringLiteral(".png"));
    }

    sim::SimulatedAdapter& simulator() { return *form->backend().simulatedAdapter(); }

    std::unique_ptr<TForm1> form;
};

TEST_F(XcbWindowTest, ReadThenWriteAfterAKeyboardChange) {
    start(sim::SimState{});
    ASSERT_TRUE(waitFor([&] { return form->cxm1->lines().contains(QStringLiteral("Servo plug-in!")); }, kWait));

    ASSERT_TRUE(click(form->vgcrnrbtnCornerButton1));
    ASSERT_TRUE(waitFor([&] { return lastLine(*form) == QStringLiteral("Success read parameter!"); }, kWait)) << lastLine(*form).toStdString();
    shot("read");

    ASSERT_TRUE(click(form->rztrAngle));
    ASSERT_TRUE(waitFor([&] { return focusName() == QStringLiteral("rztrAngle"); }, kWait)) << focusName().toStdString();
    ASSERT_TRUE(key(QStringLiteral("End")));
    ASSERT_TRUE(waitFor([&] { return form->rztrAngle->value() == 255; }, kWait)) << form->rztrAngle->value();
    ASSERT_TRUE(click(form->vgcrnrbtnCornerButton2));
    ASSERT_TRUE(waitFor([&] { return lastLine(*form) == QStringLiteral("Success write parameter!"); }, kWait)) << lastLine(*form).toStdString();
    EXPECT_EQ(simulator().state().servo.block[params::field::angle], 255);
}

// Answers every open-file question with the demo firmware.
class FirmwareFileAnswer : public params::FileChooser {
public:
    std::optional<std::string> chooseOpenFile(int) override { return std::string(PS_DEMO_FIRMWARE); }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }
};

TEST_F(XcbWindowTest, EscapeOnTheFirmwareQuestionStopsTheUpdateEvenAfterAnEarlierYes) {
    // A servo the poll does not recognise: the update has to ask.
    sim::SimState unknownServo;
    unknownServo.servo.versionBytes = {1, 13, 5};
    start(unknownServo);
    form->Form2->confirmed = 1;  // as after a Yes to an earlier update
    // The file is given without the file dialog: text typed into it raced
    // with its completer under load and could leave the dialog open. The
    // question that matters here is Form2's.
    static FirmwareFileAnswer firmwareFile;
    form->setFileChooser(&firmwareFile);

    // The dialog is modal: a script drives it while the window runs.
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("set -e\n"
                                 "timeout 30 xdotool search --sync --onlyvisible --name '^Form2$' windowfocus --sync\n"
                                 "sleep 0.5\n"
                                 "xdotool key Escape\n")});
    ASSERT_TRUE(script.waitForStarted(5000));
    ASSERT_TRUE(click(form->vgcrnrbtnCornerButton5));
    ASSERT_TRUE(waitFor([&] { return lastLine(*form) == QStringLiteral("Error 1032:Firmware upgrade is terminated."); }, 60000)) << lastLine(*form).toStdString();
    ASSERT_TRUE(waitFor([&] { return script.state() == QProcess::NotRunning; }, kWait));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    EXPECT_EQ(form->Form2->confirmed, 0);
    EXPECT_FALSE(form->Form2->isVisible());
    EXPECT_TRUE(simulator().state().firmware.records.empty());
    EXPECT_TRUE(simulator().state().firmware.erased.empty());
    shot("update-stopped");
}

TEST_F(XcbWindowTest, DragsWithEveryButtonEndWhenThatButtonIsReleased) {
    start(sim::SimState{});
    for (const char* button : {"3", "2", "1"}) {
        for (Picture* banner : {form->img1, form->img2}) {
            SCOPED_TRACE(std::string("button ") + button + " on " + banner->objectName().toStdString());
            const QPoint start = form->pos();
            ASSERT_TRUE(pointAt(banner, QPoint(300, 20)));
            ASSERT_TRUE(xdo({QStringLiteral("mousedown"), QString::fromLatin1(button)}));
            settle();
            ASSERT_TRUE(xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("40"),
                             QStringLiteral("30")}));
            ASSERT_TRUE(waitFor([&] { return form->pos() == start + QPoint(40, 30); }, kWait)) << form->pos().x() << "," << form->pos().y();
            ASSERT_TRUE(xdo({QStringLiteral("mouseup"), QString::fromLatin1(button)}));
            settle();
            // Released: the window stays where the drag left it.
            ASSERT_TRUE(xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-70"),
                             QStringLiteral("-50")}));
            settle(500);
            EXPECT_EQ(form->pos(), start + QPoint(40, 30));
            // The next drag starts from there without a jump.
        }
    }
    shot("dragged");
}

TEST_F(XcbWindowTest, TabWalksTheFamilyAPage) {
    start(sim::SimState{});
    ASSERT_TRUE(waitFor([&] { return form->cxm1->lines().contains(QStringLiteral("Servo plug-in!")); }, kWait));
    ASSERT_TRUE(click(form->cxm1));
    ASSERT_TRUE(waitFor([&] { return focusName() == QStringLiteral("cxm1"); }, kWait)) << focusName().toStdString();
    std::vector<QWidget*> expected = {form->cbbLostPPM, form->rztrSensi, form->rztrPWM, form->rztrNeutral,
                                      form->rztrDamping, form->rztrAngle};
    for (SpinEdit* edit :
         {form->edtL3Time, form->edtL3PWM, form->edtL2Time, form->edtL2PWM, form->edtL1Time, form->edtL1PWM}) {
        if (edit->isEnabled()) expected.push_back(edit);
    }
    for (QWidget* widget : {static_cast<QWidget*>(form->ckSSR), static_cast<QWidget*>(form->ckSoftStart),
                            static_cast<QWidget*>(form->ckOLpro), static_cast<QWidget*>(form->ckNB),
                            static_cast<QWidget*>(form->ckInv)}) {
        if (widget->isEnabled()) expected.push_back(widget);
    }
    expected.push_back(form->vgcrnrbtnCornerButton1);
    for (QWidget* widget : expected) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitFor([&] { return focusName() == widget->objectName(); }, kWait)) << focusName().toStdString();
        if (widget == form->rztrAngle) shot("tab-focus");
    }
}

}  // namespace
}  // namespace ps::app::test
