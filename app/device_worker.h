#pragma once
// The device worker: one thread that owns the core (link state, transport,
// attachment, servo session, firmware update, editor model) and makes every
// exchange with the adapter: attachment and its configuration, the 300 ms
// poll, READ, WRITE, DEFAULT, OPEN, SAVE and UPF. Jobs run one at a time in
// the order they were posted, each synchronously and exactly as the core
// does it; the GUI thread only posts jobs and shows their results, so the
// window keeps repainting during a long update.
//
// What the core shows reaches the window as queued calls on the GUI thread,
// in the order the core made them: log lines, information labels, indicator,
// editor page, DEFAULT button, the poll timer's start and stop. Dialogs the
// core asks for (file dialogs, the firmware question) are shown by the GUI
// thread while the worker waits for the answer.
//
// The editor model lives here, not in the window: the commands and the poll
// change it as well as the user, and one owner keeps all those changes in
// one order. The user's edits are posted as jobs; after a job that changed
// the model the window gets a copy (editorChanged), unless more edits are
// still on their way, whose own copies will follow. A command therefore
// works on the model as it stood when the command's turn came, which is the
// state the user saw when clicking: the window takes no edit while a
// command is posted (see TForm1).
//
// Poll ticks come from the window's timer through tick(). A tick is never
// posted while a command or another tick is unfinished; one that falls due
// meanwhile runs once afterwards, unless the timer was stopped or started
// in between (as a timer tick that fell due during a blocking handler).
//
// Every member function is for the GUI thread.

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>
#include <QString>

#include "app/pending_log.h"
#include "firmware/servo_programmer.h"
#include "link/adapter_access.h"
#include "params/editor_state.h"

namespace ps::sim {
class SimulatedAdapter;
}

namespace ps::app {

class DeviceBackend;
class StoppableController;

class DeviceWorker : public QObject {
    Q_OBJECT
public:
    enum class Job {
        Command,  // READ, WRITE, DEFAULT, OPEN, SAVE
        Update,   // UPF
        Tick,     // the servo poll
        Edit,     // a user's change of the editor model
        Devices,  // attachment: a look at the devices, a simulated plug or unplug
    };
    static constexpr std::size_t kJobKinds = 5;
    using Work = std::function<void(firmware::ServoProgrammer& core)>;

    // Starts the thread and builds the core there on `backend`, with `gui` as
    // its front end (every object in it belongs to the GUI thread and must
    // outlive the worker). Returns once the core is built; rethrows what the
    // building threw (a HID library that cannot be initialised).
    DeviceWorker(DeviceBackend& backend, const firmware::FrontEnd& gui, char decimalSeparator);
    // stop().
    ~DeviceWorker() override;
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Queues `work`. An exception that ends it is shown by the standard error
    // display once the job's other results are shown. Ignored after stop().
    void post(Job job, Work work);
    // The poll timer's tick (see above).
    void tick();
    // Looks at the attached devices: arrivals and removals go to the core.
    void refreshDevices();
    // Runs `change` on the simulated adapter on the worker; when it plugged
    // or unplugged the adapter, the devices are looked at again, as a hotplug
    // monitor would have it. Nothing on hardware.
    void simulate(std::function<void(sim::SimulatedAdapter& adapter)> change);

    // Nothing posted is unfinished (its results have reached the window).
    bool idle() const;
    // A command (or update) is posted and unfinished.
    bool commandRunning() const;
    bool updateRunning() const;

    // Tells the worker to stop after the exchange under way (a command in
    // progress fails from then on, by its own error path), waits for the
    // thread to end and destroys the core on it: the held adapter goes back
    // to the controller and a hardware controller is shut down. A dialog the
    // worker waits for is answered "cancel"/No. Jobs not yet begun are
    // dropped. Returns within one transfer's time-out.
    void stop();
    bool stopped() const { return stopped_; }

    // The editor model as last reported to the window.
    const params::EditorState& editor() const { return editor_; }
    // The core, for tests that look into it. Only while idle(), and nullptr
    // after stop().
    firmware::ServoProgrammer* core() { return stopped_ ? nullptr : core_.get(); }

signals:
    // A job changed the editor model: the window mirrors `editor`.
    void editorChanged(const ps::params::EditorState& editor);
    // A command was posted while none ran (true), or the last one finished
    // or was dropped by stop() (false).
    void commandRunningChanged(bool running);

private:
    class QueuedFrontEnd;
    struct Entry {
        Job job;
        Work work;
    };

    void build(char decimalSeparator);
    void run();
    void end();
    // Worker thread: after every job.
    void lookAgainIfSimulatorChanged();
    void rememberSimulatorPresence();
    // GUI thread: a job's results have arrived.
    void finished(Job job, const std::optional<params::EditorState>& editor, const QString& error);
    // Worker thread: runs `call` on the GUI thread, after the log changes
    // made before it.
    void toGui(std::function<void()> call);
    // Worker thread: a change to the log, gathered with the ones that follow
    // it until the GUI thread gets to them (see PendingLog); a call made
    // with toGui in between keeps its place among them.
    void changeLog(const std::function<void(PendingLog&)>& change);
    // Worker thread: asks `question` on the GUI thread and waits for the
    // answer; `ifStopped` when the worker is told to stop meanwhile.
    template <typename Answer>
    Answer ask(std::function<Answer()> question, Answer ifStopped);
    int& pending(Job job) { return pending_[static_cast<std::size_t>(job)]; }
    int pending(Job job) const { return pending_[static_cast<std::size_t>(job)]; }
    void postTickIfDue();

    DeviceBackend& backend_;
    firmware::FrontEnd gui_;

    // GUI thread.
    std::array<int, kJobKinds> pending_{};
    params::EditorState editor_;
    bool editorWaiting_ = false;
    bool tickDue_ = false;
    bool stopped_ = false;

    // Shared: the queue and the stop request under the mutex.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    bool stopRequested_ = false;
    std::atomic<bool> stopDevices_{false};
    // Shared: the log changes not yet taken by the GUI thread.
    struct LogBatch {
        PendingLog changes;
        bool taken = false;
    };
    std::mutex logMutex_;
    std::shared_ptr<LogBatch> openLog_;

    // Worker thread (built there, destroyed there).
    std::unique_ptr<QueuedFrontEnd> frontEnd_;
    std::unique_ptr<StoppableController> controller_;
    std::unique_ptr<firmware::ServoProgrammer> core_;
    link::AccessDeniedNotice accessDeniedNotice_;
    params::EditorState reportedEditor_;
    bool devicesLooked_ = false;
    bool simulatorPresent_ = false;
    std::uint64_t simulatorGeneration_ = 0;

    std::thread thread_;
};

}  // namespace ps::app
