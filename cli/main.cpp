// program-software-cli: the command-line front end. See cli/command_line.h.

#include <csignal>
#include <unistd.h>
#if defined(_WIN32)
#include <windows.h>
#else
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

#if defined(_WIN32)
// The command line works on UTF-8 text; Windows gives the arguments in UTF-16.
std::string utf8Text(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size) - 1);  // the terminating null
    return result;
}

// What is printed is UTF-8 (file names among it): a console is switched to
// UTF-8 while the program runs, and back to its own code page at the end.
// A pipe or a file gets the same bytes either way.
UINT consoleCodePage = 0;

void restoreConsoleCodePage() { ::SetConsoleOutputCP(consoleCodePage); }

void printUtf8OnConsole() {
    consoleCodePage = ::GetConsoleOutputCP();  // 0: no console
    if (consoleCodePage == 0 || consoleCodePage == CP_UTF8) return;
    if (::SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreConsoleCodePage);
}
#endif

int runCommandLine(const std::vector<std::string>& arguments) {
    ps::cli::Environment environment;
    environment.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
    const char* terminal = std::getenv("TERM");
    environment.dumbTerminal = terminal == nullptr || std::string_view(terminal).empty() ||
                               std::string_view(terminal) == "dumb";
    environment.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    environment.input = &std::cin;
    environment.catchInterrupts = [&environment] { catchInterrupts(environment); };
    return ps::cli::run(arguments, std::cout, std::cerr, environment);
}

}  // namespace

#if defined(_WIN32)
// Linked with -municode: the C runtime splits the command line as it does
// for main, but keeps the arguments in UTF-16, so any file name arrives
// whole (main's arguments are in the ANSI code page).
extern "C" int wmain(int argc, wchar_t** argv) {
    printUtf8OnConsole();
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) arguments.push_back(utf8Text(argv[index]));
    return runCommandLine(arguments);
}
#else
int main(int argc, char** argv) { return runCommandLine(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
