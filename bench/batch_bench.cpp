// batch write of 100 servos on the simulated adapter with 5 ms reply latency
// and the real pauses, as a workshop would run it: each servo is plugged in
// by the simulator's script, programmed, verified and taken off again.
//
// Printed: servos per minute over the whole run (including the script's own
// hand-over time between servos), the time per servo from its plug-in to its
// result line (plug-in detection included), and the floor of that time: the
// pauses the command takes plus 5 ms for every exchange it makes for the
// servo, both taken from the simulator's record of this run.
//
// Usage: batch_bench [SERVOS]   (default 100)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/environment.h"
#include "params/param_block.h"
#include "sim/demo_servo.h"
#include "sim/sim_state_json.h"
#include "sim/simulated_adapter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLatencyMs = 5;
constexpr int kPresentMs = 450;  // a servo stays plugged in this long
constexpr int kAbsentMs = 30;    // then the next one comes after this long

// Notes the moment each line of output is complete.
class LineClock : public std::streambuf {
public:
    std::vector<Clock::time_point> ends;
    std::string text;

protected:
    int overflow(int character) override {
        if (character == traits_type::eof()) return traits_type::not_eof(character);
        text += static_cast<char>(character);
        if (character == '\n') ends.push_back(Clock::now());
        return character;
    }
};

struct Record {
    int requests = 0;
    int idleIdentifies = 0;  // answered "no servo"
    int configRequests = 0;
    double pauseMs = 0;
};

Record analyse(const ps::sim::SimulatedAdapter& adapter) {
    Record record;
    ps::link::Report request{};
    for (const ps::sim::SimEvent& event : adapter.events()) {
        switch (event.kind) {
        case ps::sim::SimEvent::Kind::Request:
            request = event.report;
            ++record.requests;
            if (request[1] == 145 || request[1] == 144) ++record.configRequests;
            break;
        case ps::sim::SimEvent::Kind::Reply:
            if (request[1] == 138 && event.report[1] == 0) ++record.idleIdentifies;
            break;
        case ps::sim::SimEvent::Kind::Pause:
            record.pauseMs += static_cast<double>(event.pause.count());
            break;
        case ps::sim::SimEvent::Kind::NoReply:
            break;
        }
    }
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    const int servos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const fs::path directory = fs::temp_directory_path() / ("ps_batch_bench_" + std::to_string(::getpid()));
    fs::create_directories(directory);

    ps::sim::SimState state;
    state.latencyMs = kLatencyMs;
    state.servo.present = false;
    std::vector<int> plugAtMs;
    int elapsedMs = 0;
    ps::sim::ServoState gone;
    gone.present = false;
    for (int index = 0; index < servos; ++index) {
        ps::sim::ServoState servo;
        servo.block[ps::params::field::nameChars + 3] = static_cast<std::uint8_t>('0' + index % 10);
        elapsedMs += kAbsentMs;
        plugAtMs.push_back(elapsedMs);
        state.script.push_back({kAbsentMs, servo, std::nullopt});
        elapsedMs += kPresentMs;
        state.script.push_back({kPresentMs, gone, std::nullopt});
    }
    ps::sim::saveSimStateFile(state, directory / "state.json");
    ps::params::ParamBlock file = ps::sim::demoFactoryBlock();
    file[ps::params::field::angle] = 77;
    {
        std::FILE* svo = std::fopen((directory / "master.svo").c_str(), "wb");
        if (svo == nullptr || std::fwrite(file.data(), 1, file.size(), svo) != file.size() || std::fclose(svo) != 0) {
            std::fprintf(stderr, "cannot write %s\n", (directory / "master.svo").c_str());
            return 1;
        }
    }

    ps::cli::Environment environment;
    environment.hardwareAllowed = false;
    environment.simulatorSleeps = true;
    Record record;
    environment.inspectSimulator = [&record](const ps::sim::SimulatedAdapter& adapter) { record = analyse(adapter); };
    LineClock lines;
    std::ostream out(&lines);
    std::ostringstream err;
    const Clock::time_point start = Clock::now();
    const int status = ps::cli::run({"--simulate=" + (directory / "state.json").string(), "--json", "batch", "--count",
                                     std::to_string(servos), "write", (directory / "master.svo").string()},
                                    out, err, environment);
    const Clock::time_point end = Clock::now();
    fs::remove_all(directory);
    if (status != 0 || lines.ends.size() != static_cast<std::size_t>(servos) + 1) {
        std::fprintf(stderr, "batch failed (exit %d, %zu lines): %s\n", status, lines.ends.size(), err.str().c_str());
        std::fprintf(stderr, "%s\n", lines.text.c_str());
        return 1;
    }

    std::vector<double> serviceMs;
    for (int index = 0; index < servos; ++index) {
        const auto plugged = start + std::chrono::milliseconds(plugAtMs[static_cast<std::size_t>(index)]);
        serviceMs.push_back(std::chrono::duration<double, std::milli>(lines.ends[static_cast<std::size_t>(index)] -
                                                                      plugged)
                                .count());
    }
    double total = 0;
    for (const double ms : serviceMs) total += ms;
    const double mean = total / servos;
    const double worst = *std::max_element(serviceMs.begin(), serviceMs.end());
    // What each servo needs: every pause, and every exchange but the idle
    // polls (no servo), the one poll after each result (waiting for the
    // removal) and the adapter's configuration at the start.
    const int servoRequests = record.requests - record.idleIdentifies - servos - record.configRequests;
    const double floorMs = (record.pauseMs + servoRequests * kLatencyMs) / servos;
    const double runSeconds = std::chrono::duration<double>(end - start).count();

    std::printf("batch write of %d servos, latency %d ms, each plugged in for %d ms after %d ms without a servo\n",
                servos, kLatencyMs, kPresentMs, kAbsentMs);
    std::printf("run: %.2f s, %.1f servos per minute (the script's hand-over time included)\n", runSeconds,
                servos * 60.0 / runSeconds);
    std::printf("time per servo, plug-in to result line: mean %.1f ms, worst %.1f ms (%.1f servos per minute at "
                "that pace)\n",
                mean, worst, 60000.0 / mean);
    std::printf("floor per servo: %.1f ms (pauses %.1f ms + %.1f exchanges x %d ms)\n", floorMs,
                record.pauseMs / servos, static_cast<double>(servoRequests) / servos, kLatencyMs);
    std::printf("ratio mean / floor: %.3f (goal <= 1.10)\n", mean / floorMs);
    return 0;
}
