// program-software-cli: the command-line front end. See cli/command_line.h.

#include <csignal>
#include <unistd.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#endif

#include <atomic>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/environment.h"

namespace {

// Ctrl+C during a batch or a wait: the flag is set and the pipe wakes the
// wait; the servo being programmed is finished, then the run ends with its
// summary. A second Ctrl+C ends the process at once.
std::atomic<bool> interrupted{false};

#if defined(_WIN32)
// No pipe to wake a wait on Windows: waits there sleep in short slices and
// look at the flag.
extern "C" void onInterrupt(int) {
    if (interrupted.exchange(true)) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    std::signal(SIGINT, onInterrupt);  // the handler is reset before it is called
}

void catchInterrupts(ps::cli::Environment& environment) {
    environment.interrupted = [] { return interrupted.load(); };
    std::signal(SIGINT, onInterrupt);
}
#else
int interruptPipe[2] = {-1, -1};

extern "C" void onInterrupt(int) {
    if (interrupted.exchange(true)) {
        ::signal(SIGINT, SIG_DFL);
        ::raise(SIGINT);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(interruptPipe[1], &byte, 1);
}

void catchInterrupts(ps::cli::Environment& environment) {
    if (::pipe(interruptPipe) != 0) return;  // Ctrl+C then ends the process as usual
    for (const int descriptor : interruptPipe) ::fcntl(descriptor, F_SETFL, O_NONBLOCK);
    environment.interruptFd = interruptPipe[0];
    environment.interrupted = [] { return interrupted.load(); };
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    ps::cli::Environment environment;
    environment.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
    const char* terminal = std::getenv("TERM");
    environment.dumbTerminal = terminal == nullptr || std::string_view(terminal).empty() ||
                               std::string_view(terminal) == "dumb";
    environment.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    environment.input = &std::cin;
    environment.catchInterrupts = [&environment] { catchInterrupts(environment); };
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ps::cli::run(arguments, std::cout, std::cerr, environment);
}
