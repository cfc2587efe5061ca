// Soak run of the window on the simulated adapter: the main window and the
// "Simulated adapter" window, shown, through CYCLES (default 100000) poll
// ticks of the window, with READ, WRITE, DEFAULT, SAVE and OPEN of a .svo
// file, the servo removed and inserted and the adapter unplugged and plugged
// in again through the simulator window's buttons, and a firmware update
// every 1,000 cycles (every other one cut off halfway by the adapter
// disappearing, then run again to the end). Commands are clicked on the side
// bar's buttons; after each step the event loop runs until the device
// worker is idle, so the window shows and paints every result. Pauses are
// taken as zero and the simulator keeps no record. Prints resident memory,
// open file descriptors and threads at the start, after a warm-up, at
// intervals and at the end, and the growth after the warm-up; exits 1 when a
// step does not give its expected result.
//
//   window_soak_bench [CYCLES]     (./scripts/soak --window runs it under Xvfb)
//
// The window's log keeps every line by design, but the program empties it
// at each adapter plug-in; its line count is printed beside the figures.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "app/application.h"
#include "app/corner_button.h"
#include "app/device_backend.h"
#include "app/device_worker.h"
#include "app/error_display.h"
#include "app/log_memo.h"
#include "app/simulator_window.h"
#include "app/t_form1.h"
#include "app/timer.h"
#include "app/track_bar.h"
#include "bench/large_firmware.h"
#include "bench/soak_usage.h"
#include "firmware/firmware_update.h"
#include "link/report.h"
#include "sim/sim_state.h"
#include "sim/simulated_adapter.h"

namespace {

namespace fs = std::filesystem;
namespace update_text = ps::firmware::update_text;
using ps::app::TForm1;

constexpr int kFirmwareRecords = 64;
constexpr qint64 kStepTimeoutMs = 60000;

// The open dialog answers UPF with the firmware file and OPEN with the
// configuration file; the save dialog answers with the configuration file.
class SoakFiles : public ps::params::FileChooser {
public:
    std::optional<std::string> chooseOpenFile(int filterIndex) override {
        return filterIndex == update_text::kFirmwareFilterIndex ? firmware : configuration;
    }
    std::optional<std::string> chooseSaveFile() override { return configuration; }

    std::string firmware;
    std::string configuration;
};

class Yes : public ps::firmware::ConfirmationDialog {
public:
    bool confirm(const std::string&) override {
        ++questions;
        return true;
    }
    long questions = 0;
};

// Counts the paint events of every widget: the windows really draw.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    long paints = 0;
};

struct Counts {
    long reads = 0, writes = 0, defaults = 0, savesAndOpens = 0, updates = 0, recoveries = 0, servoReplugs = 0,
         adapterReplugs = 0;
};

class WindowSoak {
public:
    WindowSoak(const ps::bench::LargeFirmware& firmware, const fs::path& configuration)
        : firmwareLines_(firmware.sentLines) {
        files_.firmware = firmware.sfw;
        files_.configuration = configuration.string();
        previousDisplay_ =
            ps::app::setErrorDisplay([this](const QString& message) { fail("error shown: " + message.toStdString()); });

        // Instant pauses go only into the simulator's record: with the record
        // off they go nowhere, and nothing grows with the ticks.
        std::unique_ptr<ps::app::DeviceBackend> backend =
            ps::app::DeviceBackend::simulated(ps::sim::SimState{}, ps::app::DeviceBackend::Timing::Instant);
        backend->simulatedAdapter()->setRecording(false);
        form_ = std::make_unique<TForm1>(std::move(backend));
        form_->setFileChooser(&files_);
        form_->setConfirmationDialog(&yes_);
        // The run ticks the poll itself, so that no tick of the running timer
        // comes between a step and its check.
        form_->tmr1->blockSignals(true);
        form_->show();
        simulator_ = new ps::app::SimulatorWindow(form_->deviceWorker(), form_.get());
        simulator_->placeBeside(*form_);
        simulator_->show();
        // Wakes the event loop now and then, so that a step that never ends
        // is noticed.
        wake_.start(500);
    }

    ~WindowSoak() {
        form_.reset();
        ps::app::setErrorDisplay(previousDisplay_);
    }
    WindowSoak(const WindowSoak&) = delete;
    WindowSoak& operator=(const WindowSoak&) = delete;

    // The first look for devices follows the first frame; then the poll
    // finds the servo.
    bool start() {
        QElapsedTimer waited;
        waited.start();
        while (!form_->cxm1->lines().contains(QStringLiteral("Adapter plug-in!"))) {
            if (waited.elapsed() > kStepTimeoutMs) {
                fail("the adapter was not found after start");
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return settle() && tick() && expectLast("Servo plug-in!");
    }

    // One poll tick and what falls on this cycle. False when the window
    // stopped answering (the run ends).
    bool cycle(long cycle) {
        if (!tick()) return false;
        bool going = true;
        switch (cycle % 100) {
        case 10:
            going = command(form_->vgcrnrbtnCornerButton1, "Success read parameter!", counts.reads);
            break;
        case 30:
            going = command(form_->vgcrnrbtnCornerButton2, "Success write parameter!", counts.writes);
            break;
        case 40:
            going = saveAndOpen();
            break;
        case 50:
            going = command(form_->vgcrnrbtnCornerButton9, "Success to default!", counts.defaults);
            break;
        case 70:
            going = click(simulator_->btnRemoveServo) && tick() && expectLast("Servo remove!") &&
                    click(simulator_->btnInsertServo) && tick() && expectLast("Servo plug-in!");
            ++counts.servoReplugs;
            break;
        case 90:
            going = click(simulator_->btnUnplugAdapter) && expectLast("Adapter remove!") && plugAdapter();
            ++counts.adapterReplugs;
            break;
        default:
            break;
        }
        if (going && cycle % 1000 == 500) going = update(cycle % 2000 == 500);
        return going;
    }

    long lineCount() const { return form_->cxm1->lines().size(); }
    long longestLog() const { return longestLog_; }
    long failures() const { return failures_; }
    long questions() const { return yes_.questions; }

    Counts counts;

private:
    void fail(const std::string& what) {
        if (++failures_ <= 5) std::fprintf(stderr, "%s\n", what.c_str());
    }

    // Runs the event loop until everything posted to the device worker is
    // done and shown, then paints what changed.
    bool settle() {
        QElapsedTimer waited;
        waited.start();
        QCoreApplication::processEvents();
        while (!form_->deviceWorker().idle()) {
            if (waited.elapsed() > kStepTimeoutMs) {
                fail("the device worker did not finish a step within a minute");
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
        return true;
    }

    bool tick() {
        form_->tmr1Timer();
        return settle();
    }

    bool click(QAbstractButton* button) {
        button->click();
        return settle();
    }

    // A wrong result is counted; the run goes on.
    bool expectLast(const char* expected) {
        const QStringList lines = form_->cxm1->lines();
        longestLog_ = std::max<long>(longestLog_, lines.size());
        if (lines.isEmpty() || lines.last() != QLatin1String(expected)) {
            fail(std::string("expected \"") + expected + "\", got \"" +
                 (lines.isEmpty() ? std::string() : lines.last().toStdString()) + "\"");
        }
        return true;
    }

    bool expect(bool good, const char* what) {
        if (!good) fail(what);
        return true;
    }

    // A side bar command whose last log line is `expected`.
    bool command(QAbstractButton* button, const char* expected, long& count) {
        ++count;
        return click(button) && expectLast(expected);
    }

    bool plugAdapter() {
        return click(simulator_->btnPlugAdapter) && expectLast("Adapter plug-in!") && tick() &&
               expectLast("Servo plug-in!");
    }

    // SAVE writes the editor to the file; a user's move of a track bar
    // changes the editor; OPEN brings back what was saved.
    bool saveAndOpen() {
        const ps::params::EditorState saved = form_->deviceWorker().editor();
        const int angle = form_->rztrAngle->value();
        fs::remove(files_.configuration);
        if (!click(form_->vgcrnrbtnCornerButton4)) return false;
        std::error_code error;
        expect(fs::file_size(files_.configuration, error) > 0 && !error, "SAVE wrote no file");
        form_->rztrAngle->triggerAction(angle < form_->rztrAngle->maximum() ? QAbstractSlider::SliderPageStepAdd
                                                                           : QAbstractSlider::SliderPageStepSub);
        if (!settle()) return false;
        expect(!(form_->deviceWorker().editor() == saved), "the track bar's move did not reach the editor");
        if (!click(form_->vgcrnrbtnCornerButton3)) return false;
        expect(form_->deviceWorker().editor() == saved && form_->rztrAngle->value() == angle,
               "OPEN did not bring back the saved editor");
        ++counts.savesAndOpens;
        return true;
    }

    // UPF through to "Success Update!", and the servo found again by the
    // poll. `cut`: the adapter disappears at the update's middle line; it
    // is plugged in again and the update run once more.
    bool update(bool cut) {
        ++counts.updates;
        if (cut) {
            const int nth = static_cast<int>(linesSent_) + firmwareLines_ / 2;
            form_->deviceWorker().simulate([nth](ps::sim::SimulatedAdapter& adapter) {
                adapter.state().faults = {ps::sim::Fault{static_cast<std::uint8_t>(ps::link::Command::FirmwareLine),
                                                         nth, ps::sim::FaultKind::Unplug}};
            });
            const qsizetype before = form_->cxm1->lines().size();
            if (!settle() || !click(form_->vgcrnrbtnCornerButton5)) return false;
            linesSent_ += firmwareLines_ / 2;
            expect(form_->cxm1->lines().mid(before).contains(QLatin1String(update_text::kPathA)),
                   "the cut-off update did not end with its error");
            expectLast("Adapter remove!");
            // The servo, left without its application, is not found by the
            // poll; its boot loader takes the update.
            if (!click(simulator_->btnPlugAdapter) || !tick()) return false;
            expectLast("Adapter plug-in!");
            ++counts.recoveries;
        }
        if (!click(form_->vgcrnrbtnCornerButton5)) return false;
        linesSent_ += firmwareLines_;
        return expectLast(update_text::kSuccess) && tick() && expectLast("Servo plug-in!");
    }

    ps::app::ErrorDisplay previousDisplay_;
    SoakFiles files_;
    Yes yes_;
    std::unique_ptr<TForm1> form_;
    ps::app::SimulatorWindow* simulator_ = nullptr;  // owned by the main window
    QTimer wake_;
    int firmwareLines_;
    long linesSent_ = 0;  // firmware lines sent over the simulator's life (its fault counts them)
    long longestLog_ = 0;
    long failures_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const long cycles = ps::bench::soakCycles(argc, argv, "window_soak_bench");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "window_soak_bench: no display; run it as ./scripts/soak --window [CYCLES]\n");
        return 2;
    }
    ::unsetenv("PROGRAM_SOFTWARE_FIRMWARE_KEY");
    ps::app::Application application(argc, argv);

    const fs::path directory = fs::temp_directory_path() / ("ps-window-soak-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const ps::bench::LargeFirmware firmware = ps::bench::writeLargeFirmware(directory, kFirmwareRecords);
    if (firmware.sfw.empty()) return 2;

    long failures = 0;
    {
        PaintCounter painted;
        application.installEventFilter(&painted);
        WindowSoak soak(firmware, directory / "soak.svo");
        std::printf("The window's log: emptied by the program at each adapter plug-in (every 100 cycles), not by "
                    "this run; its line count is shown as \"log\".\n");
        bool going = soak.start();
        ps::bench::UsageReport report(cycles);
        for (long cycle = 1; cycle <= cycles && going; ++cycle) {
            going = soak.cycle(cycle);
            report.cycleDone(cycle, "log " + std::to_string(soak.lineCount()) + " lines");
        }
        const Counts& counts = soak.counts;
        std::printf("%ld cycles: %ld READ, %ld WRITE, %ld DEFAULT, %ld SAVE and OPEN, %ld firmware updates (%ld cut off "
                    "and finished again, %ld questions answered Yes), %ld servo and %ld adapter re-plugs; log at "
                    "most %ld lines; %ld paint events; %ld unexpected results%s\n",
                    cycles, counts.reads, counts.writes, counts.defaults, counts.savesAndOpens, counts.updates,
                    counts.recoveries, soak.questions(), counts.servoReplugs, counts.adapterReplugs, soak.longestLog(),
                    painted.paints, soak.failures(), going ? "" : " (the run was ended early)");
        failures = soak.failures() + (going ? 0 : 1);
    }
    fs::remove_all(directory);
    return failures == 0 ? 0 : 1;
}
