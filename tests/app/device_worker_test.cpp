// The window's device worker: commands make exactly the exchanges the core
// makes when run directly; a command keeps the window free but takes no
// second command and no edit; closing during an update asks, then stops
// after the exchange under way and gives the adapter back; the simulated
// adapter's plug and unplug reach the window as real hotplug does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include "app/background_thread.h"
#include "app/corner_button.h"
#include "app/device_worker.h"
#include "app/image_button.h"
#include "app/log_memo.h"
#include "app/picture.h"
#include "app/simulator_window.h"
#include "app/track_bar.h"
#include "common/open_values.h"
#include "firmware/firmware_update.h"
#include "firmware/servo_programmer.h"
#include "link/report.h"
#include "params/params_front_end.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"
#include "tests/support/recorders.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

// The same bytes on every run, so that two updates send the same requests.
firmware::RandomByteSource countingBytes() {
    return [next = 0]() mutable { return static_cast<std::uint8_t>(next++ % (firmware::kMaxRandomByte + 1)); };
}

// The simulator's record as text lines, for readable differences.
std::vector<std::string> describe(const std::vector<sim::SimEvent>& events) {
    std::vector<std::string> lines;
    for (const sim::SimEvent& event : events) {
        std::string line;
        switch (event.kind) {
        case sim::SimEvent::Kind::Request: line = "request"; break;
        case sim::SimEvent::Kind::Reply: line = "reply"; break;
        case sim::SimEvent::Kind::NoReply: line = "no reply"; break;
        case sim::SimEvent::Kind::Pause: line = "pause " + std::to_string(event.pause.count()) + " ms"; break;
        }
        if (event.kind == sim::SimEvent::Kind::Request || event.kind == sim::SimEvent::Kind::Reply) {
            char hex[4];
            for (const std::uint8_t byte : event.report) {
                std::snprintf(hex, sizeof hex, " %02X", byte);
                line += hex;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

class RecordingParamsDisplay : public params::ParamsDisplay {
public:
    void showEditorPage(params::EditorPage) override {}
    void setDefaultEnabled(bool enabled) override { defaultEnabled = enabled; }
    bool isDefaultEnabled() const override { return defaultEnabled; }
    bool defaultEnabled = true;
};

// The core alone on its own simulator, as the command line runs it.
struct DirectCore {
    explicit DirectCore(const sim::SimState& state, ScriptedFiles& files)
        : adapter(state),
          controller(adapter),
          core(controller, sim::recordingPause(adapter, /*sleep=*/false),
               firmware::FrontEnd{log, display, timer, paramsDisplay, files, confirmation}, '.', countingBytes()) {}

    sim::SimulatedAdapter adapter;
    sim::SimController controller;
    ps::test::RecordingLog log;
    ps::test::RecordingDisplay display;
    ps::test::FakePollTimer timer;
    RecordingParamsDisplay paramsDisplay;
    ScriptedConfirmation confirmation;
    firmware::ServoProgrammer core;
};

QStringList toQt(const std::vector<std::string>& lines) {
    QStringList result;
    for (const std::string& line : lines) result.push_back(QString::fromStdString(line));
    return result;
}

// Calls `seen` at the first paint of any of the window's widgets.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> seen) : window_(window), seen_(std::move(seen)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstPaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (seen_ && event->type() == QEvent::Paint && widget != nullptr &&
            (widget == &window_ || window_.isAncestorOf(widget))) {
            std::exchange(seen_, nullptr)();
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> seen_;
};

class DeviceWorkerTest : public WindowTest {
protected:
    void SetUp() override {}
};

TEST_F(DeviceWorkerTest, CommandsThroughTheWindowExchangeExactlyAsTheCoreDoesDirectly) {
    const struct {
        const char* what;
        const char* button;
        std::function<void(firmware::ServoProgrammer&)> direct;
    } commands[] = {
        {"READ", "vgcrnrbtnCornerButton1", [](firmware::ServoProgrammer& core) { core.session.imgReadClick(); }},
        {"WRITE", "vgcrnrbtnCornerButton2", [](firmware::ServoProgrammer& core) { core.session.img5Click(); }},
        {"DEFAULT", "vgcrnrbtnCornerButton9",
         [](firmware::ServoProgrammer& core) { core.session.vgcrnrbtnCornerButton9Click(); }},
        {"UPF", "vgcrnrbtnCornerButton5", [](firmware::ServoProgrammer& core) { core.update.imgUPFClick(); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.what);
        files.openAnswer = PS_DEMO_FIRMWARE;

        ScriptedFiles directFiles;
        directFiles.openAnswer = PS_DEMO_FIRMWARE;
        DirectCore direct(sim::SimState{}, directFiles);
        direct.controller.refresh();
        direct.core.session.tmr1Timer();
        direct.adapter.clearEvents();
        command.direct(direct.core);

        createWindow(sim::SimState{}, countingBytes());
        settle();
        form->tmr1Timer();
        settle();
        simulator().clearEvents();
        child<QAbstractButton>(command.button)->click();
        settle();

        ASSERT_FALSE(direct.adapter.events().empty());
        EXPECT_EQ(describe(simulator().events()), describe(direct.adapter.events()));
        EXPECT_EQ(form->cxm1->lines(), toQt(direct.log.lines));
        EXPECT_EQ(simulator().state().servo.block, direct.adapter.state().servo.block);
        EXPECT_EQ(simulator().state().firmware, direct.adapter.state().firmware);
    }
}

// Acts while the worker waits for the firmware question, that is while the
// update runs, then answers No.
class ActingConfirmation : public firmware::ConfirmationDialog {
public:
    explicit ActingConfirmation(std::function<void()> act) : act_(std::move(act)) {}
    bool confirm(const std::string&) override {
        act_();
        return false;
    }

private:
    std::function<void()> act_;
};

// A servo the poll does not recognise: the update has to ask.
sim::SimState unknownServo() {
    sim::SimState state;
    state.servo.versionBytes = {1, 13, 5};
    return state;
}

TEST_F(DeviceWorkerTest, DuringACommandTheWindowRefusesCommandsAndEditsAndShowsABusyCursor) {
    createWindow(unknownServo());
    settle();
    files.openAnswer = PS_DEMO_FIRMWARE;
    const int angle = form->rztrAngle->value();
    bool running = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    std::size_t requestsAtClick = 0;
    ActingConfirmation acting([&] {
        running = form->deviceWorker().commandRunning();
        cursor = form->cursor().shape();
        requestsAtClick = simulator().requests().size();  // the worker waits: nothing moves
        form->vgcrnrbtnCornerButton1->click();             // READ
        form->imgRead->click();
        QTest::keyClick(form->rztrAngle, Qt::Key_Home);
    });
    form->setConfirmationDialog(&acting);

    form->vgcrnrbtnCornerButton5->click();
    settle();

    EXPECT_TRUE(running);
    EXPECT_EQ(cursor, Qt::BusyCursor);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_GT(requestsAtClick, 0u);
    // The update ended on the answer; the READs were not run afterwards.
    EXPECT_EQ(form->cxm1->lines().last(), QStringLiteral("Error 1032:Firmware upgrade is terminated."));
    EXPECT_FALSE(form->cxm1->lines().contains(QStringLiteral("Success read parameter!")));
    EXPECT_EQ(form->rztrAngle->value(), angle);
    EXPECT_EQ(form->programmer().editor.position(params::TrackBar::rztrAngle), angle);

    // Afterwards the same click runs (and fails: the servo's kind is unknown).
    form->vgcrnrbtnCornerButton1->click();
    settle();
    EXPECT_EQ(form->cxm1->lines().last(), QStringLiteral("Error 02:Please check connect of module!"));
}

TEST_F(DeviceWorkerTest, ClosingDuringAnUpdateAsksAndStopsCleanlyOnYes) {
    const std::string question = TForm1::kCloseDuringUpdateQuestion;
    EXPECT_EQ(question,
              "A firmware update is running. Closing now can leave the servo without working firmware. "
              "Close anyway?");
    for (const bool closeAnyway : {false, true}) {
        SCOPED_TRACE(closeAnyway ? "Yes" : "No");
        sim::SimState slow;
        slow.latencyMs = 2;  // the demo firmware then takes about a second
        createWindow(slow);
        settle();
        form->tmr1Timer();
        settle();
        form->show();
        files.openAnswer = PS_DEMO_FIRMWARE;
        QSignalSpy closed(form.get(), &TForm1::closed);

        // EXIT once a tenth of the transfer is done.
        bool exitClicked = false;
        QObject::connect(form->cxm1, &QPlainTextEdit::textChanged, form.get(), [&] {
            const QString last = form->cxm1->lines().last();
            if (exitClicked || !last.endsWith(QLatin1Char('%')) || last.chopped(1).toInt() < 10) return;
            exitClicked = true;
            QTimer::singleShot(0, form.get(), [&] { form->vgcrnrbtnCornerButton6->click(); });
        });
        QString asked;
        QMessageBox::StandardButton defaultAnswer = QMessageBox::NoButton;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            answer.stop();
            asked = box->text();
            defaultAnswer = box->standardButton(box->defaultButton());
            box->button(closeAnyway ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        answer.start(1);

        form->vgcrnrbtnCornerButton5->click();
        settle();

        EXPECT_TRUE(exitClicked);
        EXPECT_EQ(asked, QString::fromStdString(question));
        EXPECT_EQ(defaultAnswer, QMessageBox::No);
        const sim::FirmwareState& firmware = simulator().state().firmware;
        if (!closeAnyway) {
            EXPECT_EQ(closed.count(), 0);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->cxm1->lines().last(), QStringLiteral("Success Update!"));
            EXPECT_EQ(firmware.closed, 1);
            continue;
        }
        EXPECT_EQ(closed.count(), 1);
        EXPECT_TRUE(form->deviceWorker().stopped());
        // Stopped after the exchange under way: every request got its reply,
        // and the rest of the firmware, the closing included, was not sent.
        const std::vector<sim::SimEvent>& events = simulator().events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, sim::SimEvent::Kind::Reply);
        EXPECT_FALSE(firmware.records.empty());
        EXPECT_EQ(firmware.closed, 0);
        EXPECT_NE(form->cxm1->lines().last(), QStringLiteral("Success Update!"));
        // The adapter was given back.
        link::HidController& controller = form->backend().controller();
        link::HidDevice* adapter = controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
        EXPECT_NE(adapter, nullptr);
        controller.checkIn(adapter);
    }
}

TEST_F(DeviceWorkerTest, SimulatedAdapterWindowPlugsAndUnplugsAsRealDevicesDo) {
    createWindow(sim::SimState{});
    settle();
    form->tmr1Timer();
    settle();
    SimulatorWindow window(form->deviceWorker(), form.get());
    const QString servoPlugIn = QStringLiteral("Servo plug-in!");
    const struct {
        QPushButton* button;
        QStringList lastLines;
        bool connected;
    } steps[] = {
        {window.btnRemoveServo, {QStringLiteral("Servo remove!")}, true},
        {window.btnInsertServo, {servoPlugIn}, true},
        {window.btnUnplugAdapter, {servoPlugIn, QStringLiteral("Adapter remove!")}, false},
        {window.btnUnplugAdapter, {servoPlugIn, QStringLiteral("Adapter remove!")}, false},
        {window.btnPlugAdapter, {QStringLiteral("Info:USB Servo Adapter V1.3"), QStringLiteral("Adapter plug-in!"), servoPlugIn}, true},
        {window.btnPlugAdapter, {QStringLiteral("Info:USB Servo Adapter V1.3"), QStringLiteral("Adapter plug-in!"), servoPlugIn}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button->text().toStdString());
        QTest::mouseClick(step.button, Qt::LeftButton);
        settle();
        form->tmr1Timer();  // the servo is found or missed by the poll
        settle();
        const QStringList lines = form->cxm1->lines();
        EXPECT_EQ(lines.mid(lines.size() - step.lastLines.size()), step.lastLines);
        EXPECT_EQ(!form->imgConn->isHidden(), step.connected);
        EXPECT_EQ(form->tmr1->isActive(), step.connected);
    }
}

TEST_F(DeviceWorkerTest, UnplugFaultShowsTheAdaptersRemoval) {
    sim::SimState state;
    state.faults.push_back(
        sim::Fault{static_cast<std::uint8_t>(link::Command::ReadParameters), 3, sim::FaultKind::Unplug});
    createWindow(state);
    settle();
    form->tmr1Timer();  // the block is read in two requests at plug-in
    settle();
    form->vgcrnrbtnCornerButton1->click();  // the third: the adapter leaves
    settle();
    const QStringList lines = form->cxm1->lines();
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("Error 03:Can't read parameter!"),
                                                         QStringLiteral("Adapter remove!")}));
    EXPECT_TRUE(form->imgConn->isHidden());
    EXPECT_FALSE(form->tmr1->isActive());
}

// Acts while the worker waits for the open dialog, then cancels.
class ActingFiles : public params::FileChooser {
public:
    explicit ActingFiles(std::function<void()> act) : act_(std::move(act)) {}
    std::optional<std::string> chooseOpenFile(int) override {
        act_();
        return std::nullopt;
    }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }

private:
    std::function<void()> act_;
};

TEST_F(DeviceWorkerTest, PollTicksThatFallDueDuringACommandRunOnceAfterIt) {
    createWindow(sim::SimState{});
    settle();
    form->tmr1Timer();
    settle();
    const auto identifies = [this] {
        const std::vector<link::Report> requests = simulator().requests();
        return std::count_if(requests.begin(), requests.end(), [](const link::Report& request) {
            return request[link::block_request::kCommand] == static_cast<std::uint8_t>(link::Command::Identify);
        });
    };
    const auto before = identifies();
    auto during = before;
    ActingFiles acting([&] {
        for (int tick = 0; tick < 3; ++tick) form->tmr1Timer();
        during = identifies();  // the worker waits in OPEN: nothing moves
    });
    form->setFileChooser(&acting);
    form->vgcrnrbtnCornerButton3->click();  // OPEN
    settle();
    EXPECT_EQ(during, before);
    EXPECT_EQ(identifies(), before + 1);
}

TEST_F(DeviceWorkerTest, TheAdapterIsLookedForAfterTheWindowsFirstFrame) {
    createWindow(sim::SimState{});
    // At the window's first paint nothing has been posted to the worker yet
    // (posted and unfinished: not idle; finished: the log would show it).
    bool painted = false;
    bool idleAtPaint = false;
    QStringList logAtPaint;
    FirstPaintWatch watch(*form, [&] {
        painted = true;
        idleAtPaint = form->deviceWorker().idle();
        logAtPaint = form->cxm1->lines();
    });
    form->show();
    settle();
    ASSERT_TRUE(painted);
    EXPECT_TRUE(idleAtPaint);
    EXPECT_EQ(logAtPaint, QStringList{QStringLiteral("V0.147")});
    QElapsedTimer waited;
    waited.start();
    while (!form->cxm1->lines().contains(QStringLiteral("Adapter plug-in!")) && waited.elapsed() < 5000) settle();
    EXPECT_EQ(form->cxm1->lines(),
              (QStringList{QStringLiteral("Info:USB Servo Adapter V1.3"), QStringLiteral("Adapter plug-in!")}));
}

// The window's worker has the firmware file loaded and checked at the lowest
// priority (runAtLowestPriority, tested on its own), not on its own thread.
TEST_F(DeviceWorkerTest, TheFirmwareFileIsLoadedAtTheLowestPriority) {
    createWindow(sim::SimState{});
    settle();
    firmware::ServoProgrammer* core = form->deviceWorker().core();
    ASSERT_NE(core, nullptr);
    using Runner = void (*)(const std::function<void()>&);
    const Runner* runner = core->update.fileLoadRunner().target<Runner>();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(*runner, &runAtLowestPriority);
}

TEST_F(DeviceWorkerTest, APollTickThatChangesNothingLeavesTheEditorControlsAlone) {
    createWindow(sim::SimState{});
    settle();
    form->tmr1Timer();  // the servo's block is shown
    settle();
    // Marks only a refresh of every control would wipe out.
    form->lbl2->setText(QStringLiteral("marker"));
    {
        const QSignalBlocker blocker(form->rztrDamping);
        form->rztrDamping->setValue(form->rztrDamping->value() - 1);
    }
    const int marked = form->rztrDamping->value();
    for (int tick = 0; tick < 3; ++tick) {
        form->tmr1Timer();
        settle();
    }
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("marker"));
    EXPECT_EQ(form->rztrDamping->value(), marked);
    // A change of the model still reaches every control it changed.
    form->vgcrnrbtnCornerButton1->click();  // READ
    settle();
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("marker"));  // the angle did not change
    EXPECT_EQ(form->rztrDamping->value(), marked);
    QTest::keyClick(form->rztrAngle, Qt::Key_Left);
    settle();
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("Servo Angle: 119"));
}

}  // namespace
}  // namespace ps::app::test
