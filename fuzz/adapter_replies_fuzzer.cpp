// Adapter replies: a device that takes every request and answers each read
// with the next 64 bytes of the input (a read fails once the input is used
// up) drives the whole core as a front end does: attachment, poll ticks,
// READ, WRITE, DEFAULT and a firmware update of a small valid file. The
// first input byte chooses the adapter's product name (one that needs the
// configuration switch or not) and Form2's answer. Whatever the replies, the
// core must end every command without a crash, an exception or an
// out-of-bounds access.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "cipher/txaes.h"
#include "common/open_values.h"
#include "firmware/firmware_key.h"
#include "firmware/servo_programmer.h"
#include "link/enumerating_controller.h"
#include "tests/support/recorders.h"

namespace {

struct Replies {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

class ReplayingDevice : public ps::link::EnumeratedDevice {
public:
    ReplayingDevice(ps::link::DeviceInfo info, Replies& replies) : EnumeratedDevice(std::move(info)), replies_(replies) {}
    bool writeReport(const ps::link::Report&) override { return !gone(); }
    bool readReport(ps::link::Report& report) override {
        if (gone() || replies_.size == 0) return false;
        report.fill(0);
        const std::size_t taken = std::min(replies_.size, report.size());
        std::copy_n(replies_.data, taken, report.begin());
        replies_.data += taken;
        replies_.size -= taken;
        return true;
    }

private:
    Replies& replies_;
};

class ReplayingController : public ps::link::EnumeratingController {
public:
    ReplayingController(std::string productName, Replies& replies)
        : productName_(std::move(productName)), replies_(replies) {}
    ~ReplayingController() override { releaseAllDevices(); }

protected:
    std::vector<ps::link::DeviceInfo> enumerate() override {
        return {{"fuzz:adapter", ps::open_values::kAdapterVendorId, ps::open_values::kAdapterProductId, productName_}};
    }
    std::unique_ptr<ps::link::EnumeratedDevice> createDevice(const ps::link::DeviceInfo& info) override {
        return std::make_unique<ReplayingDevice>(info, replies_);
    }

private:
    std::string productName_;
    Replies& replies_;
};

class FixedFile : public ps::params::FileChooser {
public:
    explicit FixedFile(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> chooseOpenFile(int) override { return path_; }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }

private:
    std::string path_;
};

class FixedAnswer : public ps::firmware::ConfirmationDialog {
public:
    explicit FixedAnswer(bool answer) : answer_(answer) {}
    bool confirm(const std::string&) override { return answer_; }

private:
    bool answer_;
};

// A small valid firmware file, written once per process and removed at its
// exit (the name is never destroyed, so the exit handler can still use it).
const std::string& firmwarePath() {
    static const std::string* const path = new std::string([] {
        const std::filesystem::path directory = std::filesystem::temp_directory_path();
        const std::string stem = (directory / ("ps-fuzz-" + std::to_string(::getpid()))).string();
        {
            std::ofstream plain(stem + ".txt", std::ios::binary);
            plain << "@0A01SVA-1509\r\n$0000\r\n:0400100001020304E2\r\n"
                     ":10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";
        }
        ps::cipher::TXAes cipher;
        if (!cipher.AESEncFile(stem + ".txt", stem + ".sfw", ps::firmware::defaultFirmwareKey().data())) std::abort();
        std::filesystem::remove(stem + ".txt");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove(firmwarePath(), ignored);
        });
        return stem + ".sfw";
    }());
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Replies replies{data + 1, size - 1};
    const bool switching = (data[0] & 1) != 0;
    ReplayingController controller(switching ? "USB Servo Adapter V1.2" : "USB Servo Adapter V1.3", replies);
    ps::test::RecordingLog log;
    ps::test::RecordingDisplay display;
    ps::test::FakePollTimer timer;
    ps::test::QuietParamsDisplay paramsDisplay;
    FixedFile files(firmwarePath());
    FixedAnswer form2((data[0] & 2) != 0);
    ps::firmware::ServoProgrammer core(controller, [](std::chrono::milliseconds) {},
                                       ps::firmware::FrontEnd{log, display, timer, paramsDisplay, files, form2}, '.',
                                       [] { return std::uint8_t{0x5A}; });
    controller.refresh();
    for (int tick = 0; tick < 2; ++tick) core.session.tmr1Timer();
    core.session.imgReadClick();
    core.session.img5Click();
    core.session.vgcrnrbtnCornerButton9Click();
    core.session.tmr1Timer();
    core.update.imgUPFClick();
    core.session.tmr1Timer();
    return 0;
}
