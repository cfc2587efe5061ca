// A whole firmware update of a 64 KiB firmware (4096 records of 16 bytes)
// on the simulated adapter:
//  - with no reply latency: the host's own time per firmware line (file
//    decryption, checks, request building, masking, transport, log);
//  - with 1 ms reply latency, real pauses: the total time against the floor
//    of (number of exchanges x 1 ms), and against a reference of as many
//    1 ms sleeps in the same run (what this machine's timer makes of 1 ms).
// The log must be repainted only when the progress text changes; the count
// of repaints is reported too.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/large_firmware.h"
#include "tests/firmware/update_rig.h"

namespace {

namespace fs = std::filesystem;
using ps::firmware::testing::UpdateRig;

// writeLargeFirmware makes one erase line per KiB, so 4096 × 16 / 1024 = 64 erase lines, and 1 +
// 64 + 1 + 4096 + 1 = 4163 plaintext lines in all.
constexpr int kRecords = 4096;

// The benchmarks leave their last iteration's figures here for the later benchmark and for
// printSummary to read after all runs are done.
struct Workspace {
    fs::path directory;
    std::string sfw;
    int lines = 0;
    int exchanges = 0;
    double latencyTotalMs = 0;
    double sleepReferenceMs = 0;
    int repaints = 0;
};

// A function-local static gives one instance for the whole process; main still reads its directory
// after the benchmarks to remove it.
Workspace& workspace() {
    static Workspace instance;
    return instance;
}

bool prepare() {
    Workspace& space = workspace();
    // The process id in the name keeps two runs on one machine from sharing a directory.
    space.directory = fs::temp_directory_path() / ("ps_firmware_bench_" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(space.directory, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", space.directory.c_str(), error.message().c_str());
        return false;
    }
    // An empty sfw path is the only failure signal; the reason has already gone to stderr.
    const ps::bench::LargeFirmware firmware = ps::bench::writeLargeFirmware(space.directory, kRecords);
    if (firmware.sfw.empty()) {
        return false;
    }
    space.sfw = firmware.sfw;
    space.lines = firmware.lines;
    return true;
}

// The rig's file path must point at the file prepare() wrote, so prepare() has to have succeeded
// before any benchmark calls this.
std::unique_ptr<UpdateRig> readyRig(int latencyMs, bool sleepPauses) {
    ps::sim::SimState simState;
    simState.latencyMs = latencyMs;
    auto rig = std::make_unique<UpdateRig>(simState, ps::firmware::standardRandomBytes(), sleepPauses);
    rig->attachAndIdentify();
    rig->files.path = workspace().sfw;
    return rig;
}

// Success means the log's last line is exactly "Success Update!"; an empty log counts as failure,
// and the caller stops its loop.
bool succeeded(benchmark::State& state, const UpdateRig& rig) {
    if (rig.log.lines.empty() || rig.log.lines.back() != "Success Update!") {
        state.SkipWithError("the update did not succeed");
        return false;
    }
    return true;
}

void BM_FlashHostTimePerLine(benchmark::State& state) {
    for (auto _ : state) {
        // Building the rig and identifying the servo stay outside the timed region, so only
        // imgUPFClick is measured.
        state.PauseTiming();
        std::unique_ptr<UpdateRig> rig = readyRig(0, false);
        // Recording is off here; the latency benchmark keeps it on, because it counts the
        // exchanges from adapter.requests().
        rig->adapter.setRecording(false);
        state.ResumeTiming();

        rig->update.imgUPFClick();

        state.PauseTiming();
        const bool good = succeeded(state, *rig);
        workspace().repaints = rig->log.repaints;
        // The rig is torn down while timing is paused, so destruction is not charged to the
        // update.
        rig.reset();
        state.ResumeTiming();
        // The loop breaks only after ResumeTiming, so each PauseTiming stays paired with a resume.
        if (!good) {
            break;
        }
    }
    state.counters["lines"] = workspace().lines;
    // The rate is lines × iterations over elapsed time, and kInvert turns it into time per line;
    // for example, 40 ms per update over 4163 lines gives about 9.6 µs per line.
    state.counters["time_per_line"] = benchmark::Counter(
        workspace().lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["repaints"] = workspace().repaints;
}

void BM_FlashWithOneMsLatency(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<UpdateRig> rig = readyRig(1, true);
        // The clock starts after readyRig returns, so setup is excluded from the manual time.
        const auto start = std::chrono::steady_clock::now();
        rig->update.imgUPFClick();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (!succeeded(state, *rig)) {
            break;
        }
        // Each recorded request is one exchange, and each costs at least the 1 ms latency; for
        // example, 4200 exchanges give a floor of 4200 ms, and a total of 4620 ms gives a ratio of
        // 1.1.
        workspace().exchanges = static_cast<int>(rig->adapter.requests().size());
        workspace().latencyTotalMs = elapsed.count() * 1000.0;
    }
    const double floorMs = workspace().exchanges * 1.0;
    state.counters["exchanges"] = workspace().exchanges;
    state.counters["floor_ms"] = floorMs;
    state.counters["total_ms"] = workspace().latencyTotalMs;
    state.counters["ratio_to_floor"] = workspace().latencyTotalMs / floorMs;
}

// As many 1 ms sleeps as the update has exchanges: the floor as this
// machine's timer delivers it.
void BM_SleepReference(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The count comes from BM_FlashWithOneMsLatency, which is registered before this
        // benchmark, so it has already run.
        for (int exchange = 0; exchange < workspace().exchanges; ++exchange) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        workspace().sleepReferenceMs = elapsed.count() * 1000.0;
    }
    state.counters["sleeps"] = workspace().exchanges;
    state.counters["total_ms"] = workspace().sleepReferenceMs;
}

BENCHMARK(BM_FlashHostTimePerLine)->Unit(benchmark::kMillisecond)->UseRealTime();
// A single iteration is used because one update already lasts at least one millisecond per
// exchange.
BENCHMARK(BM_FlashWithOneMsLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SleepReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void printSummary() {
    const Workspace& space = workspace();
    const double floorMs = space.exchanges * 1.0;
    std::printf("\nUpdate of %d records (%d lines), 1 ms reply latency:\n", kRecords, space.lines);
    std::printf("%-12s %10s %10s %16s %10s %18s\n", "exchanges", "floor ms", "total ms", "ratio to floor",
                "sleeps ms", "ratio to sleeps");
    // Dividing by the sleep reference instead of the floor separates this timer's overshoot on 1
    // ms pauses from the update's own cost.
    std::printf("%-12d %10.0f %10.0f %16.3f %10.0f %18.3f\n", space.exchanges, floorMs, space.latencyTotalMs,
                space.latencyTotalMs / floorMs, space.sleepReferenceMs,
                space.latencyTotalMs / space.sleepReferenceMs);
    std::printf("log repaints during the update: %d (one for the warning line, one per percentage)\n",
                space.repaints);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const bool prepared = prepare();
    if (prepared) {
        benchmark::RunSpecifiedBenchmarks();
        printSummary();
    }
    benchmark::Shutdown();
    std::error_code error;
    // The directory is removed even when preparation failed, and a failed removal also makes the
    // exit status 1.
    fs::remove_all(workspace().directory, error);
    if (error) {
        std::fprintf(stderr, "cannot remove %s: %s\n", workspace().directory.c_str(), error.message().c_str());
        return 1;
    }
    return prepared ? 0 : 1;
}
