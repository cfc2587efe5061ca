// Starts a private X server (Xvfb, choosing a free display itself) and, when
// installed, the openbox window manager; then runs the tests on Qt's xcb
// platform against it, and ends both. Without Xvfb the tests skip and say why.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocale>
#include <QStandardPaths>

#include "app/application.h"
#include "app/error_display.h"
#include "xcb_session.h"

namespace ps::app::test {
std::string xServerProblem;
bool windowManagerRunning = false;
}  // namespace ps::app::test

namespace {

pid_t spawn(const std::string& program, std::initializer_list<std::string> arguments, int keepOpen = -1) {
    const pid_t child = fork();
    if (child != 0) return child;
    // In the child: it ends with the test, however the test ends, and is quiet.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepOpen) close(fd);
    }
    execvp(program.c_str(), argv.data());
    _exit(127);
}

void stop(pid_t child) {
    if (child <= 0) return;
    kill(child, SIGTERM);
    for (int wait = 0; wait < 50; ++wait) {
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        usleep(100 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Starts Xvfb on a display it picks; returns the display name or "".
std::string startXvfb(pid_t& server) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        ps::app::test::xServerProblem = "Xvfb is not installed (scripts/install-deps installs it)";
        return {};
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ps::app::test::xServerProblem = "cannot create a pipe for Xvfb";
        return {};
    }
    server = spawn(xvfb.toStdString(),
                   {"-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                   pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    char buffer[32];
    while (poll(&ready, 1, 20000) > 0) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) break;
    }
    close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        ps::app::test::xServerProblem = "Xvfb did not start (no display number within 20 s)";
        stop(server);
        server = 0;
        return {};
    }
    return ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pid_t server = 0;
    pid_t windowManager = 0;
    const std::string display = startXvfb(server);
    int result = 0;
    if (display.empty()) {
        std::fprintf(stderr, "app_xcb_tests: skipping: %s\n", ps::app::test::xServerProblem.c_str());
        result = RUN_ALL_TESTS();
    } else {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (!openbox.isEmpty()) {
            windowManager = spawn(openbox.toStdString(), {"--sm-disable"});
            // openbox takes the screen within a moment; one that has ended
            // by then could not.
            usleep(1500 * 1000);
            ps::app::test::windowManagerRunning = waitpid(windowManager, nullptr, WNOHANG) == 0;
        }
        std::fprintf(stderr, "app_xcb_tests: X server %s, window manager: %s\n", display.c_str(),
                     ps::app::test::windowManagerRunning ? "openbox" : "none");
        {
            ps::app::Application application(argc, argv);
            QLocale::setDefault(QLocale::c());
            ps::app::setErrorDisplay([](const QString& message) {
                ADD_FAILURE() << "unexpected error display: " << message.toStdString();
            });
            result = RUN_ALL_TESTS();
        }
        stop(windowManager);
        stop(server);
    }
    return result;
}
