/*
 * Presents the simulated adapter as a USB gadget through configfs. The constructor picks a device
 * controller and builds the gadget's directory tree with the ids, the strings, the HID function
 * and a configuration; if any step throws, it removes what was built. plug binds the gadget by
 * writing the controller name to UDC, then finds the function's /dev node and opens it
 * non-blocking, and unplug closes that node and unbinds. Reports then move through that
 * descriptor, one read or one write per report. The destructor unplugs and then tears the tree
 * down.
 */
#include "sim/bridge/gadget_presenter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "sim/bridge/adapter_hid_identity.h"

namespace ps::sim::bridge {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGadgetName = "ps_sim_adapter";
constexpr const char* kFunction = "functions/hid.usb0";
constexpr const char* kConfiguration = "configs/c.1";
// Longest wait for the host to take the previous input report.
constexpr int kInputReportWaitMs = 1000;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// configfs attributes take one write of the whole value.
void writeAttribute(const fs::path& path, std::string_view value) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(systemError("cannot open " + path.string()));
    }
    const ssize_t written = ::write(fd, value.data(), value.size());
    if (written < 0) {
        const std::string message = systemError("cannot write " + path.string());
        ::close(fd);  // the write's error is the one to report
        throw std::runtime_error(message);
    }
    if (::close(fd) != 0) {
        throw std::runtime_error(systemError("cannot write " + path.string()));
    }
    // A partial write is checked only after close, so the descriptor is released in every case.
    if (written != static_cast<ssize_t>(value.size())) {
        throw std::runtime_error("short write to " + path.string());
    }
}

std::string hex(unsigned value) {
    std::ostringstream text;
    // No leading zeros are written, so kDeviceRelease 0x0100 becomes "0x100".
    text << "0x" << std::hex << value;
    return text.str();
}

std::string readFirstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    // An empty file fails as well as a missing one.
    if (!file || !std::getline(file, line)) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return line;
}

}  // namespace

GadgetPresenter::GadgetPresenter(std::string productName, std::string controller, fs::path configfsRoot)
    : gadget_(configfsRoot / kGadgetName), controller_(std::move(controller)) {
    if (controller_.empty()) {
        std::error_code error;
        // The first entry the iterator yields is taken, and directory order is not sorted. A
        // missing /sys/class/udc sets error instead of throwing and leaves the loop empty, which
        // leads to the throw below.
        for (const auto& entry : fs::directory_iterator("/sys/class/udc", error)) {
            controller_ = entry.path().filename().string();
            break;
        }
        if (controller_.empty()) {
            throw std::runtime_error("no USB device controller in /sys/class/udc (is dummy_hcd loaded?)");
        }
    }
    try {
        build(productName);
    } catch (...) {
        // build can fail halfway; tearDown skips the parts that do not exist yet.
        tearDown();
        throw;
    }
}

GadgetPresenter::~GadgetPresenter() {
    unplug();
    tearDown();
}

void GadgetPresenter::build(const std::string& productName) {
    // An existing gadget directory is reused rather than reported, and its attributes are
    // overwritten.
    fs::create_directory(gadget_);
    writeAttribute(gadget_ / "idVendor", hex(kVendorId));
    writeAttribute(gadget_ / "idProduct", hex(kProductId));
    writeAttribute(gadget_ / "bcdDevice", hex(kDeviceRelease));
    writeAttribute(gadget_ / "bcdUSB", "0x0200");

    // 0x409 is the USB language id for US English.
    const fs::path strings = gadget_ / "strings/0x409";
    fs::create_directory(strings);
    writeAttribute(strings / "manufacturer", kManufacturer);
    writeAttribute(strings / "product", productName);
    writeAttribute(strings / "serialnumber", kSerialNumber);

    const fs::path function = gadget_ / kFunction;
    fs::create_directory(function);
    writeAttribute(function / "protocol", "0");
    writeAttribute(function / "subclass", "0");
    // The function's report length is the full 64-byte report, the id byte included.
    writeAttribute(function / "report_length", std::to_string(link::kReportSize));
    // The descriptor is binary and goes in one write, just like the text attributes.
    writeAttribute(function / "report_desc",
                   std::string_view(reinterpret_cast<const char*>(kReportDescriptor.data()), kReportDescriptor.size()));

    const fs::path configuration = gadget_ / kConfiguration;
    fs::create_directory(configuration);
    fs::create_directory(configuration / "strings/0x409");
    writeAttribute(configuration / "strings/0x409/configuration", "HID");
    writeAttribute(configuration / "MaxPower", "100");
    // Linking the function into the configuration completes the gadget; it stays unbound until
    // plug writes UDC.
    fs::create_directory_symlink(function, configuration / "hid.usb0");
}

void GadgetPresenter::tearDown() noexcept {
    // configfs removes a tree only bottom-up: link, configuration, function, strings.
    std::error_code error;
    const fs::path configuration = gadget_ / kConfiguration;
    for (const fs::path& path : {configuration / "hid.usb0", configuration / "strings/0x409", configuration,
                                 gadget_ / kFunction, gadget_ / "strings/0x409", gadget_}) {
        // Missing parts are skipped silently, so a half-built tree tears down without messages.
        if (fs::symlink_status(path, error).type() == fs::file_type::not_found) {
            continue;
        }
        // fs::remove returns false when nothing was removed; error may then be empty, and the
        // message is printed anyway.
        if (!fs::remove(path, error) || error) {
            std::cerr << "bridge: cannot remove " << path << ": " << error.message() << '\n';
        }
    }
}

fs::path GadgetPresenter::functionNode() const {
    // The function's "dev" attribute holds major:minor of its /dev/hidgN.
    const std::string numbers = readFirstLine(gadget_ / kFunction / "dev");
    // The character device's uevent under /sys/dev/char lists its DEVNAME relative to /dev.
    const fs::path uevent = fs::path("/sys/dev/char") / numbers / "uevent";
    std::ifstream file(uevent);
    std::string line;
    while (std::getline(file, line)) {
        // rfind at position 0 is a prefix test, and substr(8) skips "DEVNAME=".
        if (line.rfind("DEVNAME=", 0) == 0) {
            return fs::path("/dev") / line.substr(8);
        }
    }
    throw std::runtime_error("no DEVNAME in " + uevent.string());
}

void GadgetPresenter::plug() {
    // A second plug does nothing.
    if (plugged()) {
        return;
    }
    writeAttribute(gadget_ / "UDC", controller_);
    const fs::path node = functionNode();
    // Non-blocking, so takeOutputReport returns at once when no report waits.
    fd_ = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        const std::string message = systemError("cannot open " + node.string());
        try {
            // Writing an empty line to UDC unbinds, so a failed open leaves the gadget unbound; a
            // failing unbind is only logged so the open's error is the one thrown.
            writeAttribute(gadget_ / "UDC", "\n");
        } catch (const std::exception& exception) {
            std::cerr << "bridge: " << exception.what() << '\n';
        }
        throw std::runtime_error(message);
    }
}

void GadgetPresenter::unplug() {
    if (!plugged()) {
        return;
    }
    if (::close(fd_) != 0) {
        std::cerr << systemError("bridge: closing the HID function") << '\n';
    }
    // fd_ is cleared even when close fails, so a later unplug or the destructor does not close it
    // again.
    fd_ = -1;
    try {
        writeAttribute(gadget_ / "UDC", "\n");
    } catch (const std::exception& exception) {
        std::cerr << "bridge: " << exception.what() << '\n';
    }
}

std::optional<std::vector<std::uint8_t>> GadgetPresenter::takeOutputReport() {
    // One extra byte lets a report longer than 64 bytes read as 65, which the bridge then rejects
    // by size.
    std::vector<std::uint8_t> bytes(link::kReportSize + 1);  // room to notice a longer report
    const ssize_t count = ::read(fd_, bytes.data(), bytes.size());
    if (count < 0) {
        // EAGAIN means nothing is waiting on the non-blocking descriptor; only other errors are
        // logged, and every failure gives no report.
        if (errno != EAGAIN && errno != EINTR) {
            std::cerr << systemError("bridge: reading the HID function") << '\n';
        }
        return std::nullopt;
    }
    // A read of 0 bytes gives an empty vector, which the bridge rejects by size.
    bytes.resize(static_cast<std::size_t>(count));
    return bytes;
}

bool GadgetPresenter::sendInputReport(const link::Report& report) {
    if (!plugged()) {
        return false;
    }
    // The function takes one report at a time; wait (bounded) until the host
    // has taken the previous one.
    pollfd waiting{fd_, POLLOUT, 0};
    // Waits for POLLOUT for at most kInputReportWaitMs, i.e. 1000 ms; a timeout drops this reply
    // instead of blocking the loop.
    const int ready = ::poll(&waiting, 1, kInputReportWaitMs);
    if (ready <= 0) {
        std::cerr << (ready == 0 ? std::string("bridge: host took no input report for 1 s")
                                 : systemError("bridge: waiting to send an input report"))
                  << '\n';
        return false;
    }
    const ssize_t written = ::write(fd_, report.data(), report.size());
    // A partial write counts as a failure, the same as an error.
    if (written != static_cast<ssize_t>(report.size())) {
        std::cerr << (written < 0 ? systemError("bridge: writing an input report")
                                  : std::string("bridge: short input report write"))
                  << '\n';
        return false;
    }
    return true;
}

}  // namespace ps::sim::bridge
