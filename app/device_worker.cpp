#include "app/device_worker.h"

#include <future>
#include <utility>

#include "app/background_thread.h"
#include "app/device_backend.h"
#include "app/error_display.h"
#include "app/stoppable_controller.h"
#include "sim/simulated_adapter.h"

namespace ps::app {

// The core's front end on the worker thread: every call is handed to the
// window's own implementation as a queued call, in order. What the core
// reads back (is the timer running, is DEFAULT enabled) is answered from the
// state the core itself last set, which the window only ever follows.
class DeviceWorker::QueuedFrontEnd final : public link::MessageLog,
                                           public link::LinkDisplay,
                                           public link::PollTimer,
                                           public params::ParamsDisplay,
                                           public params::FileChooser,
                                           public firmware::ConfirmationDialog {
public:
    // Constructed on the GUI thread, used on the worker.
    QueuedFrontEnd(DeviceWorker& worker, const firmware::FrontEnd& gui)
        : worker_(worker),
          gui_(gui),
          timerActive_(gui.pollTimer.isActive()),
          defaultEnabled_(gui.paramsDisplay.isDefaultEnabled()) {}

    firmware::FrontEnd frontEnd() { return {*this, *this, *this, *this, *this, *this}; }

    void appendLine(const std::string& line) override {
        worker_.changeLog([&line](PendingLog& log) { log.appendLine(line); });
    }
    void clear() override {
        worker_.changeLog([](PendingLog& log) { log.clear(); });
    }
    void deleteLastLine() override {
        worker_.changeLog([](PendingLog& log) { log.deleteLastLine(); });
    }
    // Nothing to do: the GUI thread is free and paints the log by itself.
    void repaint() override {}

    void showConnection(bool connected) override {
        worker_.toGui([display = &gui_.display, connected] { display->showConnection(connected); });
    }
    void setInfoLabel(link::InfoLabel label, const std::string& text) override {
        worker_.toGui([display = &gui_.display, label, text] { display->setInfoLabel(label, text); });
    }

    // A timer stopped or started anew forgets a tick that fell due, as a
    // QTimer drops its pending timeout.
    void start() override {
        timerActive_ = true;
        worker_.toGui([worker = &worker_, timer = &gui_.pollTimer] {
            worker->tickDue_ = false;
            timer->start();
        });
    }
    void stop() override {
        timerActive_ = false;
        worker_.toGui([worker = &worker_, timer = &gui_.pollTimer] {
            worker->tickDue_ = false;
            timer->stop();
        });
    }
    bool isActive() const override { return timerActive_; }

    void showEditorPage(params::EditorPage page) override {
        worker_.toGui([display = &gui_.paramsDisplay, page] { display->showEditorPage(page); });
    }
    void setDefaultEnabled(bool enabled) override {
        defaultEnabled_ = enabled;
        worker_.toGui([display = &gui_.paramsDisplay, enabled] { display->setDefaultEnabled(enabled); });
    }
    bool isDefaultEnabled() const override { return defaultEnabled_; }

    std::optional<std::string> chooseOpenFile(int filterIndex) override {
        return worker_.ask<std::optional<std::string>>(
            [files = &gui_.files, filterIndex] { return files->chooseOpenFile(filterIndex); }, std::nullopt);
    }
    std::optional<std::string> chooseSaveFile() override {
        return worker_.ask<std::optional<std::string>>([files = &gui_.files] { return files->chooseSaveFile(); },
                                                       std::nullopt);
    }
    bool confirm(const std::string& question) override {
        return worker_.ask<bool>(
            [confirmation = &gui_.confirmation, question] { return confirmation->confirm(question); }, false);
    }

private:
    DeviceWorker& worker_;
    const firmware::FrontEnd gui_;
    bool timerActive_;
    bool defaultEnabled_;
};

DeviceWorker::DeviceWorker(DeviceBackend& backend, const firmware::FrontEnd& gui, char decimalSeparator)
    : backend_(backend), gui_(gui) {
    frontEnd_ = std::make_unique<QueuedFrontEnd>(*this, gui_);
    std::promise<void> built;
    std::future<void> ready = built.get_future();
    thread_ = std::thread([this, decimalSeparator, &built] {
        giveWayToTheGuiThread();
        try {
            build(decimalSeparator);
        } catch (...) {
            end();
            built.set_exception(std::current_exception());
            return;
        }
        built.set_value();
        run();
        end();
    });
    try {
        ready.get();
    } catch (...) {
        thread_.join();
        throw;
    }
    // The thread wrote the model before `ready`; it is idle until a job comes.
    editor_ = core_->editor;
}

DeviceWorker::~DeviceWorker() { stop(); }

void DeviceWorker::build(char decimalSeparator) {
    controller_ = std::make_unique<StoppableController>(backend_.controller(), stopDevices_);
    core_ = std::make_unique<firmware::ServoProgrammer>(*controller_, backend_.pause(), frontEnd_->frontEnd(),
                                                        decimalSeparator, backend_.randomBytes());
    // A large firmware file takes milliseconds to check: not on a processor
    // the window may need meanwhile.
    core_->update.setFileLoadRunner(runAtLowestPriority);
    // An adapter found but not opened because access was denied is said in
    // the log, with the fix the first time.
    core_->afterArrival = [this] {
        if (const auto line = accessDeniedNotice_.afterArrival(core_->state)) {
            frontEnd_->frontEnd().log.appendLine(*line);
        }
    };
    reportedEditor_ = core_->editor;
}

void DeviceWorker::run() {
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopRequested_ || !queue_.empty(); });
            if (stopRequested_) return;
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        QString error;
        try {
            entry.work(*core_);
        } catch (...) {
            error = currentExceptionMessage();
        }
        try {
            lookAgainIfSimulatorChanged();
        } catch (...) {
            if (error.isEmpty()) error = currentExceptionMessage();
        }
        std::optional<params::EditorState> editor;
        if (!(core_->editor == reportedEditor_)) {
            reportedEditor_ = core_->editor;
            editor = reportedEditor_;
        }
        toGui([this, job = entry.job, editor, error] { finished(job, editor, error); });
    }
}

void DeviceWorker::end() {
    // The core checks the held adapter in; then the controller it ran on goes.
    core_.reset();
    controller_.reset();
    backend_.endDeviceWork();
}

void DeviceWorker::rememberSimulatorPresence() {
    if (sim::SimulatedAdapter* adapter = backend_.simulatedAdapter()) {
        devicesLooked_ = true;
        simulatorPresent_ = adapter->present();
        simulatorGeneration_ = adapter->generation();
    }
}

void DeviceWorker::lookAgainIfSimulatorChanged() {
    sim::SimulatedAdapter* adapter = backend_.simulatedAdapter();
    if (adapter == nullptr || !devicesLooked_) return;
    if (adapter->present() == simulatorPresent_ && adapter->generation() == simulatorGeneration_) return;
    // The simulator left or came during the job (the unplug fault, the
    // simulated-adapter window): report it as the hotplug monitor reports a
    // real device, once the job is over.
    controller_->refresh();
    rememberSimulatorPresence();
}

void DeviceWorker::toGui(std::function<void()> call) {
    {
        // Log changes made from now on go after this call.
        const std::lock_guard<std::mutex> lock(logMutex_);
        openLog_.reset();
    }
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void DeviceWorker::changeLog(const std::function<void(PendingLog&)>& change) {
    const std::lock_guard<std::mutex> lock(logMutex_);
    if (openLog_ == nullptr || openLog_->taken) {
        openLog_ = std::make_shared<LogBatch>();
        QMetaObject::invokeMethod(
            this,
            [this, batch = openLog_] {
                PendingLog changes;
                {
                    const std::lock_guard<std::mutex> taking(logMutex_);
                    batch->taken = true;
                    changes = std::move(batch->changes);
                }
                changes.applyTo(gui_.log);
            },
            Qt::QueuedConnection);
    }
    change(openLog_->changes);
}

template <typename Answer>
Answer DeviceWorker::ask(std::function<Answer()> question, Answer ifStopped) {
    struct Reply {
        std::optional<Answer> answer;
        std::exception_ptr error;
    };
    auto reply = std::make_shared<Reply>();
    toGui([this, reply, question] {
        Reply result;
        try {
            result.answer = question();
        } catch (...) {
            result.error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            *reply = std::move(result);
        }
        wake_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return reply->answer.has_value() || reply->error || stopRequested_; });
    if (reply->error) std::rethrow_exception(reply->error);
    return reply->answer.has_value() ? *reply->answer : ifStopped;
}

void DeviceWorker::post(Job job, Work work) {
    if (stopped_) return;
    const bool commandBefore = commandRunning();
    ++pending(job);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Entry{job, std::move(work)});
    }
    wake_.notify_all();
    if (!commandBefore && commandRunning()) emit commandRunningChanged(true);
}

void DeviceWorker::tick() {
    if (stopped_) return;
    if (commandRunning() || pending(Job::Tick) > 0) {
        tickDue_ = true;
        return;
    }
    post(Job::Tick, [this](firmware::ServoProgrammer& core) {
        // A stop of the timer between the tick's posting and its turn drops it.
        if (frontEnd_->isActive()) core.session.tmr1Timer();
    });
}

void DeviceWorker::postTickIfDue() {
    if (!tickDue_ || commandRunning() || pending(Job::Tick) > 0) return;
    tickDue_ = false;
    if (gui_.pollTimer.isActive()) tick();
}

void DeviceWorker::refreshDevices() {
    post(Job::Devices, [this](firmware::ServoProgrammer&) {
        controller_->refresh();
        rememberSimulatorPresence();
    });
}

void DeviceWorker::simulate(std::function<void(sim::SimulatedAdapter& adapter)> change) {
    post(Job::Devices, [this, change = std::move(change)](firmware::ServoProgrammer&) {
        if (sim::SimulatedAdapter* adapter = backend_.simulatedAdapter()) change(*adapter);
    });
}

bool DeviceWorker::idle() const {
    for (const int count : pending_) {
        if (count > 0) return false;
    }
    return true;
}

bool DeviceWorker::commandRunning() const { return pending(Job::Command) > 0 || pending(Job::Update) > 0; }

bool DeviceWorker::updateRunning() const { return pending(Job::Update) > 0; }

void DeviceWorker::finished(Job job, const std::optional<params::EditorState>& editor, const QString& error) {
    if (stopped_) return;
    const bool commandBefore = commandRunning();
    --pending(job);
    if (editor) {
        editor_ = *editor;
        editorWaiting_ = true;
    }
    // Copies taken before the user's latest edits would move the controls
    // back under the user's hands; the last edit's copy follows.
    if (editorWaiting_ && pending(Job::Edit) == 0) {
        editorWaiting_ = false;
        emit editorChanged(editor_);
    }
    if (commandBefore && !commandRunning()) emit commandRunningChanged(false);
    if (!error.isEmpty()) showError(error);
    postTickIfDue();
}

void DeviceWorker::stop() {
    if (stopped_) return;
    const bool commandBefore = commandRunning();
    stopDevices_.store(true);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    stopped_ = true;
    pending_.fill(0);
    tickDue_ = false;
    if (commandBefore) emit commandRunningChanged(false);
}

}  // namespace ps::app
