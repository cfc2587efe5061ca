#pragma once
// A fresh main window per test on the simulated adapter (pauses recorded, not
// waited), with window moves and web addresses recorded instead of handed to
// the desktop, and the file dialogs and the firmware question answered by
// script. The plain WindowTest has no adapter attached, so the window stays
// as start-up leaves it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QUrl>

#include "app/device_backend.h"
#include "app/error_display.h"
#include "app/t_form1.h"
#include "app/timer.h"
#include "firmware/confirmation.h"
#include "params/params_front_end.h"
#include "sim/sim_state.h"
#include "sim/simulated_adapter.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '[';
    for (qsizetype index = 0; index < lines.size(); ++index) {
        *out << (index ? ", " : "") << '"' << lines.at(index).toStdString() << '"';
    }
    *out << ']';
}

namespace ps::app::test {

// Answers the file dialogs with set paths (nothing: cancelled) and records
// which filter entry the open dialog was asked for.
class ScriptedFiles : public params::FileChooser {
public:
    std::optional<std::string> chooseOpenFile(int filterIndex) override {
        openFilterIndexes.push_back(filterIndex);
        return openAnswer;
    }
    std::optional<std::string> chooseSaveFile() override {
        ++saveQuestions;
        return saveAnswer;
    }

    std::optional<std::string> openAnswer;
    std::optional<std::string> saveAnswer;
    std::vector<int> openFilterIndexes;
    int saveQuestions = 0;
};

// Answers the firmware question with `answer` and records the questions.
class ScriptedConfirmation : public firmware::ConfirmationDialog {
public:
    bool confirm(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }

    bool answer = false;
    std::vector<std::string> questions;
};

// Records what the error display would show, for the life of one test.
class ErrorRecorder {
public:
    ErrorRecorder() {
        previous_ = setErrorDisplay([this](const QString& message) { messages.push_back(message); });
    }
    ~ErrorRecorder() { setErrorDisplay(previous_); }

    std::vector<QString> messages;

private:
    ErrorDisplay previous_;
};

// The simulator with its adapter unplugged.
inline sim::SimState noAdapter() {
    sim::SimState state;
    state.adapter.present = false;
    return state;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { createWindow(noAdapter()); }

    // Replaces the window by one on a simulator in `state`.
    // `random`: the firmware update's random bytes, when a test needs them
    // reproducible.
    void createWindow(sim::SimState state, firmware::RandomByteSource random = {}) {
        form.reset();
        std::unique_ptr<DeviceBackend> backend =
            DeviceBackend::simulated(std::move(state), DeviceBackend::Timing::Instant);
        if (random) backend->setRandomBytes(std::move(random));
        form = std::make_unique<TForm1>(std::move(backend));
        form->startWindowMove = [this] { ++windowMoves; };
        form->openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
        form->setFileChooser(&files);
        form->setConfirmationDialog(&confirmation);
        // The tests tick the poll themselves (tmr1Timer), so that no tick
        // of the running timer comes between their steps.
        form->tmr1->blockSignals(true);
    }

    // Runs the event loop until everything posted to the device worker is
    // done and its results are shown in the window (zero-time timers, such
    // as the first look for devices, run first).
    void settle() {
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (!form->deviceWorker().idle()) {
            if (waited.elapsed() > 60000) {
                ADD_FAILURE() << "the device worker did not finish within a minute";
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    sim::SimulatedAdapter& simulator() { return *form->backend().simulatedAdapter(); }

    template <typename Widget = QWidget>
    Widget* child(const char* name) const {
        auto* widget = form->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << "no component " << name;
        return widget;
    }

    QString labelText(const char* name) const {
        const QLabel* label = child<QLabel>(name);
        return label != nullptr ? label->text() : QString();
    }

    // Declared before the window, which refers to them.
    ScriptedFiles files;
    ScriptedConfirmation confirmation;
    std::unique_ptr<TForm1> form;
    int windowMoves = 0;
    std::vector<QUrl> openedUrls;
};

}  // namespace ps::app::test
