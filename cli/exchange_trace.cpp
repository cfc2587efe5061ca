/*
 * Wraps a device so that every report write and read is passed to the inner device first, and only
 * then is a line describing its result written to the trace and flushed, so the trace follows each
 * transfer as it happens.
 */
#include "cli/exchange_trace.h"

#include "common/hex_text.h"

namespace ps::cli {

TracedDevice::TracedDevice(std::unique_ptr<link::EnumeratedDevice> inner, std::ostream& trace)
    : EnumeratedDevice(inner->info()), inner_(std::move(inner)), trace_(trace) {}

bool TracedDevice::writeReport(const link::Report& report) {
    const bool sent = inner_->writeReport(report);
    trace_ << "> " << reportHex(report) << (sent ? "" : "  (not sent)") << '\n' << std::flush;
    return sent;
}

bool TracedDevice::readReport(link::Report& report) {
    const bool received = inner_->readReport(report);
    if (received) {
        trace_ << "< " << reportHex(report) << '\n' << std::flush;
    } else {
        trace_ << "< no reply\n" << std::flush;
    }
    return received;
}

// Both the inner device and the wrapper are marked, so either one reports the device as gone.
void TracedDevice::markGone() {
    inner_->markGone();
    EnumeratedDevice::markGone();
}

// Each byte is encoded on its own, with a space only before the bytes after the first.
std::string reportHex(const link::Report& report) {
    std::string text;
    for (const std::uint8_t byte : report) {
        if (!text.empty()) text += ' ';
        text += hex::encode(&byte, 1);
    }
    return text;
}

}  // namespace ps::cli
