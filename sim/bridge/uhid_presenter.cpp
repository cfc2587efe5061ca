/*
 * Makes the simulated adapter a kernel HID device through /dev/uhid. The constructor opens the
 * node non-blocking, plug() writes a UHID_CREATE2 event carrying the adapter's ids and report
 * descriptor, and unplug() writes UHID_DESTROY; both return at once when already in that state.
 * The bridge loop calls takeOutputReport() whenever fd() is readable and answers with
 * sendInputReport(). Every event written goes through writeEvent(), which counts only a write of
 * the whole event as success.
 */
#include "sim/bridge/uhid_presenter.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "sim/bridge/adapter_hid_identity.h"

namespace ps::sim::bridge {

namespace {

// Reads errno of the call that just failed, so it must be built before anything else can change
// errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Leaves the field's last byte untouched, so the terminating zero comes from the caller clearing
// the event first; with N = 64 a 70-character text keeps its first 63 bytes.
template <std::size_t N>
void copyText(std::uint8_t (&target)[N], std::string_view text) {
    const std::size_t count = std::min(text.size(), N - 1);  // keep the terminating zero
    std::memcpy(target, text.data(), count);
}

}  // namespace

UhidPresenter::UhidPresenter(std::string productName, std::string uhidPath)
    : productName_(std::move(productName)), event_(std::make_unique<uhid_event>()) {
    // O_NONBLOCK lets takeOutputReport() return at once with EAGAIN when nothing waits, instead of
    // stalling the bridge loop.
    fd_ = ::open(uhidPath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        throw std::runtime_error(systemError("cannot open " + uhidPath));
    }
}

UhidPresenter::~UhidPresenter() {
    unplug();
    if (::close(fd_) != 0) {
        std::cerr << systemError("bridge: closing /dev/uhid") << '\n';
    }
}

void UhidPresenter::plug() {
    if (plugged_) {
        return;
    }
    auto create = std::make_unique<uhid_event>();
    // Zeroed first so every unused field is zero and the texts copyText() writes end in a zero
    // byte.
    std::memset(create.get(), 0, sizeof(uhid_event));
    create->type = UHID_CREATE2;
    auto& request = create->u.create2;
    copyText(request.name, productName_);
    copyText(request.phys, "ps-sim-bridge/uhid");
    copyText(request.uniq, kSerialNumber);
    request.rd_size = static_cast<std::uint16_t>(kReportDescriptor.size());
    // USB: hidapi lists only devices of the buses it knows.
    request.bus = BUS_USB;
    request.vendor = kVendorId;
    request.product = kProductId;
    request.version = kDeviceRelease;
    std::memcpy(request.rd_data, kReportDescriptor.data(), kReportDescriptor.size());
    if (!writeEvent(*create, "UHID_CREATE2")) {
        throw std::runtime_error(systemError("cannot create the uhid device"));
    }
    plugged_ = true;
}

void UhidPresenter::unplug() {
    if (!plugged_) {
        return;
    }
    auto destroy = std::make_unique<uhid_event>();
    std::memset(destroy.get(), 0, sizeof(uhid_event));
    destroy->type = UHID_DESTROY;
    // A failed destroy is only logged, since unplug() must never throw; the device counts as
    // unplugged either way.
    if (!writeEvent(*destroy, "UHID_DESTROY")) {
        std::cerr << systemError("bridge: UHID_DESTROY") << '\n';
    }
    plugged_ = false;
}

std::optional<std::vector<std::uint8_t>> UhidPresenter::takeOutputReport() {
    // Cleared so fields of the previous event cannot show through in this one.
    std::memset(event_.get(), 0, sizeof(uhid_event));
    const ssize_t count = ::read(fd_, event_.get(), sizeof(uhid_event));
    if (count < 0) {
        // EAGAIN means nothing was waiting and EINTR an interrupted read; both are ordinary and
        // stay silent.
        if (errno != EAGAIN && errno != EINTR) {
            std::cerr << systemError("bridge: reading /dev/uhid") << '\n';
        }
        return std::nullopt;
    }
    switch (event_->type) {
    case UHID_OUTPUT: {
        const auto& output = event_->u.output;
        if (output.rtype != UHID_OUTPUT_REPORT) {
            std::cerr << "bridge: ignored uhid output of report type " << int{output.rtype} << '\n';
            return std::nullopt;
        }
        // Clamped so a size larger than the data array cannot copy past its end.
        const std::size_t size = std::min<std::size_t>(output.size, UHID_DATA_MAX);
        return std::vector<std::uint8_t>(output.data, output.data + size);
    }
    case UHID_GET_REPORT:
    case UHID_SET_REPORT:
        // The adapter has no feature reports: refuse at once, so the caller
        // does not wait for the kernel's time-out.
        refuseRequest(*event_);
        return std::nullopt;
    default:
        // UHID_START, UHID_STOP, UHID_OPEN, UHID_CLOSE: nothing to do.
        return std::nullopt;
    }
}

bool UhidPresenter::sendInputReport(const link::Report& report) {
    if (!plugged_) {
        return false;
    }
    auto input = std::make_unique<uhid_event>();
    std::memset(input.get(), 0, sizeof(uhid_event));
    input->type = UHID_INPUT2;
    // Always the whole 64 bytes: the kernel drops input reports shorter than
    // the descriptor says.
    input->u.input2.size = static_cast<std::uint16_t>(report.size());
    std::memcpy(input->u.input2.data, report.data(), report.size());
    if (!writeEvent(*input, "UHID_INPUT2")) {
        std::cerr << systemError("bridge: UHID_INPUT2") << '\n';
        return false;
    }
    return true;
}

bool UhidPresenter::writeEvent(const uhid_event& event, const char* what) {
    const ssize_t written = ::write(fd_, &event, sizeof(uhid_event));
    if (written != static_cast<ssize_t>(sizeof(uhid_event))) {
        // A negative result leaves errno from write() for the caller's message; a short write sets
        // no errno of its own, so it is named here.
        if (written >= 0) {
            std::cerr << "bridge: short write of " << what << '\n';
        }
        return false;
    }
    return true;
}

void UhidPresenter::refuseRequest(const uhid_event& request) {
    auto reply = std::make_unique<uhid_event>();
    std::memset(reply.get(), 0, sizeof(uhid_event));
    if (request.type == UHID_GET_REPORT) {
        reply->type = UHID_GET_REPORT_REPLY;
        // The reply repeats the request's id so the kernel can match it to the request waiting on
        // it; EIO makes that request fail.
        reply->u.get_report_reply.id = request.u.get_report.id;
        reply->u.get_report_reply.err = EIO;
    } else {
        reply->type = UHID_SET_REPORT_REPLY;
        reply->u.set_report_reply.id = request.u.set_report.id;
        reply->u.set_report_reply.err = EIO;
    }
    if (!writeEvent(*reply, "report request reply")) {
        std::cerr << systemError("bridge: refusing a report request") << '\n';
    }
}

}  // namespace ps::sim::bridge
