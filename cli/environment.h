#pragma once
// What the command line takes from the process it runs in, injected so the
// tests can run it in-process: whether stdin/stdout are terminals, where
// answers are read from, the clock of the progress bar, and whether real HID
// devices may be opened.

#include <chrono>
#include <functional>
#include <istream>

namespace ps::sim {
class SimulatedAdapter;
}

namespace ps::cli {

struct Environment {
    // stderr is a terminal: the firmware progress is shown there.
    bool errorIsTerminal = false;
    // That terminal takes no cursor control (TERM unset, empty or "dumb"):
    // the progress is shown as plain lines.
    bool dumbTerminal = false;
    // stdin is a terminal: the firmware model question is asked there.
    bool inputIsTerminal = false;
    // Where the answer to a question is read from (null: nothing to read).
    std::istream* input = nullptr;
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    // False in tests: a command that would open a real HID device fails.
    bool hardwareAllowed = true;
    // The simulator keeps the real timing: every pause is slept, not only
    // recorded (the benchmark).
    bool simulatorSleeps = false;
    // Ctrl+C: a descriptor that becomes readable, and the flag behind it,
    // set up by catchInterrupts (called for a batch or a wait; other
    // commands end on Ctrl+C as usual).
    int interruptFd = -1;
    std::function<bool()> interrupted;
    std::function<void()> catchInterrupts;
    // Called with the simulated adapter after the command, before its state
    // is saved (tests look at the exchanges here).
    std::function<void(const sim::SimulatedAdapter&)> inspectSimulator;
};

}  // namespace ps::cli
