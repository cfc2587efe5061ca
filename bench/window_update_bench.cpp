// The window during a long firmware update: a 4096-record update on the
// simulated adapter with 1 ms reply latency and real pauses, driven from the
// window (UPF on the device worker) and, in the same run, the way the window
// ran it before the worker: the same core on the GUI thread with the
// window's log as its log, synchronously.
//
// A zero-interval timer probes the GUI thread's event loop and keeps the
// longest gap between two of its runs: for the idle window (poll running)
// over as long as an update takes, during the update through the window,
// and around the synchronous update. The idle window is probed as often and
// as long as the updates are, so that both worst gaps are the worst of the
// same number of equally long runs.
// The probe keeps the GUI thread busy all the time, which a user's window
// never does, so the update's total time through the window is measured in
// a run of its own, with the GUI thread waiting for events as it does in
// use. Figures printed: the gaps, and the total times through the window
// against the synchronous path's (runs alternate; medians compared).
//
// The gaps also hold the time the GUI thread waited for a processor (other
// processes wake up now and then, in idle runs as in update runs): the
// figure compared is the median of the runs' longest gaps, beside the
// longest of all. The longest single event the GUI thread handled (the
// window's own work: a log line, a label, the editor; the probe's own
// events left out) is printed as well.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "app/device_backend.h"
#include "app/device_worker.h"
#include "app/log_memo.h"
#include "app/t_form1.h"
#include "bench/large_firmware.h"
#include "firmware/servo_programmer.h"
#include "params/params_front_end.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 4096;
constexpr int kPairs = 5;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest time between two runs of a zero-interval timer.
class LoopProbe {
public:
    LoopProbe() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            if (last_) longestMs_ = std::max(longestMs_, std::chrono::duration<double, std::milli>(now - *last_).count());
            last_ = now;
        });
    }
    void start() {
        last_.reset();
        longestMs_ = 0;
        timer_.start(0);
    }
    double stop() {
        timer_.stop();
        return longestMs_;
    }
    const QObject* timer() const { return &timer_; }

private:
    QTimer timer_;
    std::optional<Clock::time_point> last_;
    double longestMs_ = 0;
};

// Keeps the longest time one event took to handle, while switched on; the
// probe's own timer events are left out (they do nothing, so their time is
// only the time the thread was not on a processor).
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    void ignore(const QObject* receiver) { ignored_ = receiver; }

    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing_ || receiver == ignored_) return QApplication::notify(receiver, event);
        const Clock::time_point start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        longestMs_ = std::max(longestMs_, msSince(start));
        return handled;
    }
    void startTiming() {
        longestMs_ = 0;
        timing_ = true;
    }
    double stopTiming() {
        timing_ = false;
        return longestMs_;
    }

private:
    bool timing_ = false;
    double longestMs_ = 0;
    const QObject* ignored_ = nullptr;
};

TimingApplication* timingApplication() { return static_cast<TimingApplication*>(QCoreApplication::instance()); }

class FixedFile : public ps::params::FileChooser {
public:
    explicit FixedFile(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> chooseOpenFile(int) override { return path_; }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }

private:
    std::string path_;
};

ps::sim::SimState slowAdapter() {
    ps::sim::SimState state;
    state.latencyMs = 1;
    return state;
}

void runLoopFor(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Sleeps in the event loop until the worker's results are in (the worker's
// queued calls wake it).
void runLoopUntilIdle(ps::app::DeviceWorker& worker) {
    while (!worker.idle()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool succeeded(const QStringList& lines) { return !lines.isEmpty() && lines.last() == QStringLiteral("Success Update!"); }

struct Figures {
    std::vector<double> idleGapMs;
    std::vector<double> idleEventMs;
    std::vector<double> workerEventMs;
    std::vector<double> workerGapMs;
    std::vector<double> workerTotalMs;
    std::vector<double> syncGapMs;
    std::vector<double> syncTotalMs;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A window on the slow simulator, attached and with the servo found.
std::unique_ptr<ps::app::TForm1> readyWindow(FixedFile& file) {
    auto form = std::make_unique<ps::app::TForm1>(
        ps::app::DeviceBackend::simulated(slowAdapter(), ps::app::DeviceBackend::Timing::Real));
    form->setFileChooser(&file);
    form->show();
    runLoopFor(100);
    runLoopUntilIdle(form->deviceWorker());
    form->tmr1Timer();
    runLoopUntilIdle(form->deviceWorker());
    return form;
}

bool probeThroughWindow(FixedFile& file, LoopProbe& probe, Figures& figures) {
    std::unique_ptr<ps::app::TForm1> form = readyWindow(file);
    probe.start();
    runLoopFor(20);
    timingApplication()->startTiming();
    form->imgUPFClick();
    while (!form->deviceWorker().idle()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    figures.workerEventMs.push_back(timingApplication()->stopTiming());
    figures.workerGapMs.push_back(probe.stop());
    return succeeded(form->cxm1->lines());
}

// The window with nothing to do but its poll, for `ms`.
void probeIdleWindow(FixedFile& file, LoopProbe& probe, double ms, Figures& figures) {
    std::unique_ptr<ps::app::TForm1> form = readyWindow(file);
    probe.start();
    timingApplication()->startTiming();
    runLoopFor(static_cast<int>(ms));
    figures.idleEventMs.push_back(timingApplication()->stopTiming());
    figures.idleGapMs.push_back(probe.stop());
}

bool timeThroughWindow(FixedFile& file, Figures& figures) {
    std::unique_ptr<ps::app::TForm1> form = readyWindow(file);
    const Clock::time_point start = Clock::now();
    form->imgUPFClick();
    runLoopUntilIdle(form->deviceWorker());
    figures.workerTotalMs.push_back(msSince(start));
    return succeeded(form->cxm1->lines());
}

// The core on the GUI thread as the window ran it before the worker: its
// log is the window's memo (drawn at each progress step), the rest of its
// front end the window's own.
bool measureSynchronously(FixedFile& file, LoopProbe& probe, Figures& figures) {
    std::unique_ptr<ps::app::TForm1> form = readyWindow(file);
    form->deviceWorker().stop();
    ps::sim::SimulatedAdapter adapter(slowAdapter());
    ps::sim::SimController controller(adapter);
    adapter.setRecording(false);
    ps::app::MemoLog log(*form->cxm1);
    ps::firmware::ServoProgrammer core(controller, ps::sim::recordingPause(adapter, /*sleep=*/true),
                                       ps::firmware::FrontEnd{log, *form, form->pollTimer(), *form, file, *form});
    controller.refresh();
    core.session.tmr1Timer();

    double totalMs = 0;
    probe.start();
    runLoopFor(20);  // the probe has run before the update starts
    QTimer::singleShot(0, [&] {
        const Clock::time_point start = Clock::now();
        core.update.imgUPFClick();
        totalMs = msSince(start);
    });
    runLoopFor(50);
    while (totalMs == 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
    runLoopFor(20);
    figures.syncGapMs.push_back(probe.stop());
    figures.syncTotalMs.push_back(totalMs);
    return succeeded(form->cxm1->lines());
}

double largest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

void printFigures(const Figures& figures) {
    std::printf("\nFirmware update of %d records, simulator with 1 ms reply latency, real pauses\n", kRecords);
    std::printf("%-4s %18s %18s %18s %18s %18s\n", "run", "idle: longest gap", "window: longest gap",
                "window: total ms", "sync: longest gap", "sync: total ms");
    for (std::size_t pair = 0; pair < figures.workerTotalMs.size(); ++pair) {
        std::printf("%-4zu %15.2f ms %15.2f ms %18.0f %15.2f ms %18.0f\n", pair + 1, figures.idleGapMs[pair],
                    figures.workerGapMs[pair], figures.workerTotalMs[pair], figures.syncGapMs[pair],
                    figures.syncTotalMs[pair]);
    }
    // Other processes take the GUI thread's processor now and then, in the
    // idle runs and in the update runs alike: the worst of all runs tells of
    // them, the median of the runs' longest gaps of the window itself.
    const double idleGap = median(figures.idleGapMs);
    const double workerGap = median(figures.workerGapMs);
    std::printf("\nGUI event loop, longest gap of a run, median of %zu runs each:\n", figures.workerGapMs.size());
    std::printf("  idle window (poll running, each run as long as an update) %8.2f ms\n", idleGap);
    std::printf("  update through the window                                 %8.2f ms   ratio to idle %.2f   (goal <= 2)\n",
                workerGap, workerGap / idleGap);
    std::printf("GUI event loop, longest gap of all runs:\n");
    std::printf("  idle window                                               %8.2f ms\n", largest(figures.idleGapMs));
    std::printf("  update through the window                                 %8.2f ms   ratio to idle %.2f   (goal < 50 ms)\n",
                largest(figures.workerGapMs), largest(figures.workerGapMs) / largest(figures.idleGapMs));
    std::printf("  update on the GUI thread                                  %8.2f ms\n", largest(figures.syncGapMs));
    std::printf("GUI thread, longest single event handled:\n");
    std::printf("  idle window                                               %8.2f ms\n", largest(figures.idleEventMs));
    std::printf("  update through the window                                 %8.2f ms\n", largest(figures.workerEventMs));
    const double worker = median(figures.workerTotalMs);
    const double sync = median(figures.syncTotalMs);
    std::printf("Update total time (window: GUI thread waiting for events, no probe), median of %zu:\n",
                figures.workerTotalMs.size());
    std::printf("  through the window (device worker)                        %8.0f ms\n", worker);
    std::printf("  synchronous on the GUI thread (before)                    %8.0f ms\n", sync);
    std::printf("  ratio worker / synchronous                                %8.3f      (goal <= 1.02)\n", worker / sync);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication application(argc, argv);

    const fs::path directory = fs::temp_directory_path() / ("ps_window_update_bench_" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    const ps::bench::LargeFirmware firmware = ps::bench::writeLargeFirmware(directory, kRecords);
    bool good = !firmware.sfw.empty();
    if (good) {
        FixedFile file(firmware.sfw);
        LoopProbe probe;
        application.ignore(probe.timer());
        Figures figures;
        for (int pair = 0; pair < kPairs && good; ++pair) {
            // Alternate which path goes first, so that neither always meets a warmer machine.
            if (pair % 2 == 0) {
                good = timeThroughWindow(file, figures) && measureSynchronously(file, probe, figures) &&
                       probeThroughWindow(file, probe, figures);
            } else {
                good = measureSynchronously(file, probe, figures) && timeThroughWindow(file, figures) &&
                       probeThroughWindow(file, probe, figures);
            }
            if (good) probeIdleWindow(file, probe, figures.workerTotalMs.back(), figures);
        }
        if (good) {
            printFigures(figures);
        } else {
            std::fprintf(stderr, "an update did not succeed\n");
        }
    }
    fs::remove_all(directory, error);
    if (error) {
        std::fprintf(stderr, "cannot remove %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    return good ? 0 : 1;
}
