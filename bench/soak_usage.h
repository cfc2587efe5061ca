#pragma once
// What the soak runs print about the process: resident memory, open file
// descriptors and threads (from /proc/self), at the start, after a warm-up
// (a tenth of the run, at most 10,000 cycles), at every fifth of the run and
// at the end, then the growth from the warm-up to the end. Linux only, as
// the soak runs are.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ps::bench {

struct Usage {
    long rssKiB = 0;
    long fds = 0;
    long threads = 0;
};

// A numeric field of /proc/self/status ("VmRSS", "Threads"); -1 when missing.
inline long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name + ":") {
            long value = 0;
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

inline Usage usage() {
    Usage now;
    now.rssKiB = statusField("VmRSS");
    now.threads = statusField("Threads");
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++now.fds;
    return now;
}

// The cycle count from the command line (default 100000); exits with 2 and
// the usage line when it is below 1000.
inline long soakCycles(int argc, char** argv, const char* program) {
    const long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    if (cycles < 1000) {
        std::fprintf(stderr, "usage: %s [CYCLES >= 1000]\n", program);
        std::exit(2);
    }
    return cycles;
}

// Prints the usage lines of a run of `cycles` cycles. `extra`, when given,
// is printed at the end of each line (what else the run watches).
class UsageReport {
public:
    explicit UsageReport(long cycles) : cycles_(cycles), warmUp_(std::min(cycles / 10, 10000L)) {
        print("start", 0, "");
    }

    // After cycle `cycle` (1 to cycles): a line when it ends the warm-up, a
    // fifth of the run or the run.
    void cycleDone(long cycle, const std::string& extra = "") {
        if (cycle == warmUp_) warmedUp_ = print("warmed up", cycle, extra);
        if (cycle % (cycles_ / 5) == 0) {
            const Usage now = print(cycle == cycles_ ? "end" : "", cycle, extra);
            if (cycle == cycles_) {
                std::printf("growth from warm-up to end: RSS %+ld KiB, fds %+ld, threads %+ld\n",
                            now.rssKiB - warmedUp_.rssKiB, now.fds - warmedUp_.fds, now.threads - warmedUp_.threads);
            }
        }
    }

private:
    Usage print(const char* when, long cycle, const std::string& extra) {
        const Usage now = usage();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::printf("%-10s cycle %7ld  RSS %7ld KiB  fds %3ld  threads %2ld  %7.1f s%s%s\n", when, cycle, now.rssKiB,
                    now.fds, now.threads, seconds, extra.empty() ? "" : "  ", extra.c_str());
        std::fflush(stdout);
        return now;
    }

    long cycles_;
    long warmUp_;
    Usage warmedUp_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ps::bench
