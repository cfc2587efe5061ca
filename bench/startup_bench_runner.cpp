// Start-up to the first painted frame: program-software against a minimal Qt
// Widgets program, on the same X server, run alternately (A B, B A, ...) so
// that caches and the machine's load treat both alike. Each run ends by
// itself at its first frame (--quit-after-first-frame) and names the moment
// of that frame on the monotonic clock, with its processor time and peak
// resident memory until then. The figures, printed side by side with their
// ratio: the time from start to the first frame, the processor time (user +
// system) and the peak resident set size until the first frame, and the
// same three to the end of the process (the first frame plus what the
// program had queued for after it and taking the program down).
//
//   xvfb-run -a build/release/bin/startup_bench [pairs] [--program PATH] [-- program arguments]
//
// --program measures another build of program-software (an older commit, say).
//
// Needs an X display (DISPLAY); the programs run on Qt's xcb platform.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct Run {
    double firstFrameMs = 0;     // start to the first frame on the screen
    double frameCpuMs = 0;       // processor time until the first frame
    double framePeakRssMb = 0;   // peak resident memory until the first frame
    double wallMs = 0;           // start to the end of the process
    double cpuMs = 0;            // processor time of the whole run
    double peakRssMb = 0;        // peak resident memory of the whole run
};

// The number after `key ` in `printed`, or a negative number.
double numberAfter(const std::string& printed, const std::string& key) {
    const std::size_t mark = printed.find(key + " ");
    return mark == std::string::npos ? -1 : std::strtod(printed.c_str() + mark + key.size() + 1, nullptr);
}

bool runOnce(const std::vector<std::string>& command, Run& run) {
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // The program's standard output comes back through a pipe: it names the
    // moment of its first frame (app/first_frame.h).
    int output[2];
    if (pipe(output) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        close(output[0]);
        return false;
    }
    std::string printed;
    char buffer[256];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
        return false;
    }
    const double frameNs = numberAfter(printed, "first-frame");
    if (frameNs < 0) {
        std::fprintf(stderr, "%s did not report its first frame\n", argv[0]);
        return false;
    }
    const std::chrono::steady_clock::time_point frame{std::chrono::nanoseconds(static_cast<long long>(frameNs))};
    run.firstFrameMs = std::chrono::duration<double, std::milli>(frame - start).count();
    const double frameCpuUs = numberAfter(printed, "cpu-us");
    const double framePeakRssKb = numberAfter(printed, "max-rss-kb");
    if (frameCpuUs < 0 || framePeakRssKb < 0) {
        std::fprintf(stderr, "%s did not report its processor time and memory at the first frame\n", argv[0]);
        return false;
    }
    run.frameCpuMs = frameCpuUs / 1000.0;
    run.framePeakRssMb = framePeakRssKb / 1024.0;
    run.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const auto ms = [](const timeval& value) { return value.tv_sec * 1000.0 + value.tv_usec / 1000.0; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.peakRssMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 20;
    std::vector<std::string> window{PS_PROGRAM_SOFTWARE, "--quit-after-first-frame"};
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--program") == 0 && index + 1 < argc) {
            window.front() = argv[++index];
        } else if (std::strcmp(argv[index], "--") == 0) {
            for (++index; index < argc; ++index) window.emplace_back(argv[index]);
        } else {
            pairs = std::max(1, std::atoi(argv[index]));
        }
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_bench: no X display; run it as: xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::vector<std::string> minimal{PS_MINIMAL_QT_WINDOW};

    // One run of each first, not counted: the first start fills the disk cache.
    Run warm;
    if (!runOnce(window, warm) || !runOnce(minimal, warm)) return 1;

    std::vector<Run> windowRuns, minimalRuns;
    for (int pair = 0; pair < pairs; ++pair) {
        Run a, b;
        const bool windowFirst = pair % 2 == 0;
        const bool ok = windowFirst ? runOnce(window, a) && runOnce(minimal, b) : runOnce(minimal, b) && runOnce(window, a);
        if (!ok) return 1;
        windowRuns.push_back(a);
        minimalRuns.push_back(b);
    }

    std::printf("start-up to the first painted frame, %d pairs run alternately, QT_QPA_PLATFORM=xcb on %s\n", pairs,
                std::getenv("DISPLAY"));
    std::printf("%-31s %18s %18s %8s\n", "", "program-software", "minimal Qt window", "ratio");
    const struct {
        const char* what;
        double Run::*field;
        const char* unit;
    } figures[] = {
        {"first frame", &Run::firstFrameMs, "ms"},
        {"CPU to first frame", &Run::frameCpuMs, "ms"},
        {"peak RSS to first frame", &Run::framePeakRssMb, "MB"},
        {"wall time to exit", &Run::wallMs, "ms"},
        {"CPU to exit", &Run::cpuMs, "ms"},
        {"peak RSS to exit", &Run::peakRssMb, "MB"},
    };
    for (const auto& figure : figures) {
        std::vector<double> a, b;
        for (const Run& run : windowRuns) a.push_back(run.*figure.field);
        for (const Run& run : minimalRuns) b.push_back(run.*figure.field);
        for (const bool useMedian : {true, false}) {
            const double x = useMedian ? median(a) : mean(a);
            const double y = useMedian ? median(b) : mean(b);
            const std::string label = std::string(figure.what) + (useMedian ? " median" : " mean");
            std::printf("%-31s %15.1f %s %15.1f %s %7.2fx\n", label.c_str(), x, figure.unit, y, figure.unit, x / y);
        }
    }
    return 0;
}
