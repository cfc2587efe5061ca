// Soak run of the core on the simulated adapter: CYCLES (default 100000)
// cycles of the 300 ms poll tick, with READ, WRITE and DEFAULT, the servo
// and the adapter unplugged and plugged back, and firmware updates mixed in
// (every other one cut off halfway by pulling the adapter, then finished by
// a second update), all without real pauses (they are taken as zero). Prints the process's
// resident memory, open file descriptors and threads at the start, after a
// warm-up and at intervals, so growth shows; exits 1 when the commands stop
// giving their expected results.
//
//   soak_bench [CYCLES]
//
// The simulator's record is switched off and the log keeps its last lines
// only, as a long-running front end would; everything else is the core as
// the front ends wire it (firmware::ServoProgrammer).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "bench/soak_usage.h"
#include "cipher/txaes.h"
#include "firmware/firmware_key.h"
#include "firmware/servo_programmer.h"
#include "sim/recording_pause.h"
#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"
#include "tests/firmware/hex_records.h"
#include "tests/support/recorders.h"

namespace {

namespace fs = std::filesystem;
using ps::firmware::testing::dataRecord;

// The last 200 lines, as a log view that drops old lines. `onLine` sees
// every line as it comes.
class BoundedLog : public ps::link::MessageLog {
public:
    void appendLine(const std::string& line) override {
        lines.push_back(line);
        if (lines.size() > 200) lines.pop_front();
        if (onLine) onLine(line);
    }
    std::function<void(const std::string&)> onLine;
    void clear() override { lines.clear(); }
    void deleteLastLine() override {
        if (!lines.empty()) lines.pop_back();
    }
    std::deque<std::string> lines;
};

class FixedFile : public ps::params::FileChooser {
public:
    std::optional<std::string> chooseOpenFile(int) override { return path; }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }
    std::string path;
};

class Yes : public ps::firmware::ConfirmationDialog {
public:
    bool confirm(const std::string&) override { return true; }
};

// A small firmware file: header, two erase lines, 24 records.
std::string writeFirmware(const fs::path& directory) {
    std::string text = "@0A01SVA-1509\r\n$0000\r\n$0400\r\n";
    for (int index = 0; index < 24; ++index) {
        text += dataRecord(static_cast<std::uint16_t>(index * 16), 16, static_cast<std::uint8_t>(index)) + "\r\n";
    }
    text += ":00000001FF\r\n";
    const fs::path plain = directory / "soak.txt";
    const fs::path sfw = directory / "soak.sfw";
    std::ofstream(plain, std::ios::binary) << text;
    ps::cipher::TXAes cipher;
    if (!cipher.AESEncFile(plain, sfw, ps::firmware::defaultFirmwareKey().data())) {
        std::fprintf(stderr, "soak: cannot write %s\n", sfw.c_str());
        std::exit(2);
    }
    fs::remove(plain);
    return sfw.string();
}

}  // namespace

int main(int argc, char** argv) {
    const long cycles = ps::bench::soakCycles(argc, argv, "soak_bench");
    ::unsetenv("PROGRAM_SOFTWARE_FIRMWARE_KEY");
    const fs::path directory = fs::temp_directory_path() / ("ps-soak-" + std::to_string(::getpid()));
    fs::create_directories(directory);

    ps::sim::SimulatedAdapter adapter;
    adapter.setRecording(false);
    ps::sim::SimController controller(adapter);
    BoundedLog log;
    ps::test::RecordingDisplay display;
    ps::test::FakePollTimer timer;
    ps::test::QuietParamsDisplay paramsDisplay;
    FixedFile files;
    files.path = writeFirmware(directory);
    Yes form2;
    ps::firmware::ServoProgrammer core(controller, ps::sim::recordingPause(adapter, false),
                                       ps::firmware::FrontEnd{log, display, timer, paramsDisplay, files, form2});
    controller.refresh();

    long failures = 0;
    long reads = 0, writes = 0, defaults = 0, updates = 0, servoReplugs = 0, adapterReplugs = 0, recoveries = 0;
    bool cutUpdate = false;
    log.onLine = [&](const std::string& line) {
        if (cutUpdate && line == "50%") {
            cutUpdate = false;
            controller.unplugAdapter();  // the cable is pulled halfway through
        }
    };
    const auto expectLast = [&](const char* expected) {
        if (log.lines.empty() || log.lines.back() != expected) {
            if (++failures <= 5) {
                std::fprintf(stderr, "expected \"%s\", got \"%s\"\n", expected,
                             log.lines.empty() ? "" : log.lines.back().c_str());
            }
        }
    };

    ps::bench::UsageReport report(cycles);
    for (long cycle = 1; cycle <= cycles; ++cycle) {
        core.session.tmr1Timer();
        switch (cycle % 100) {
        case 10:
            core.session.imgReadClick();
            expectLast("Success read parameter!");
            ++reads;
            break;
        case 30:
            core.session.img5Click();
            expectLast("Success write parameter!");
            ++writes;
            break;
        case 50:
            core.session.vgcrnrbtnCornerButton9Click();
            expectLast("Success to default!");
            ++defaults;
            break;
        case 70:
            adapter.unplugServo();
            core.session.tmr1Timer();
            expectLast("Servo remove!");
            adapter.plugServo();
            core.session.tmr1Timer();
            expectLast("Servo plug-in!");
            ++servoReplugs;
            break;
        case 90:
            controller.unplugAdapter();
            controller.refresh();
            controller.plugAdapter();
            controller.refresh();
            ++adapterReplugs;
            break;
        default:
            break;
        }
        if (cycle % 1000 == 500) {
            cutUpdate = cycle % 2000 == 500;
            core.update.imgUPFClick();
            if (cutUpdate || adapter.present()) {
                expectLast("Success Update!");
            } else {
                // Cut off: the adapter comes back and the update runs again.
                expectLast("Error Update,please check connect.");
                controller.plugAdapter();
                controller.refresh();
                core.session.tmr1Timer();
                core.update.imgUPFClick();
                expectLast("Success Update!");
                ++recoveries;
            }
            cutUpdate = false;
            ++updates;
            timer.start();
        }
        report.cycleDone(cycle);
    }
    std::printf("%ld cycles: %ld READ, %ld WRITE, %ld DEFAULT, %ld firmware updates (%ld cut off and finished "
                "again), %ld servo and %ld adapter re-plugs; %ld unexpected results\n",
                cycles, reads, writes, defaults, updates, recoveries, servoReplugs, adapterReplugs, failures);
    fs::remove_all(directory);
    return failures == 0 ? 0 : 1;
}
