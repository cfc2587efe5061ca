/*
 * Carries one host output report at a time from the presenter to the simulated adapter, and
 * carries the adapter's reply back, counting answered and rejected reports. plug and unplug keep
 * both sides in step, touching the adapter only when its presence differs from the wanted one.
 * serviceHost first filters reports by size and report id, then notices when the adapter removed
 * itself while it handled the request.
 */
#include "sim/bridge/adapter_bridge.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "link/report.h"

namespace ps::sim::bridge {

namespace {

// Seconds since boot, as /proc/uptime shows them, so that a script can tell
// how long after the unplug something happened.
std::string bootTime() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return "?";
    }
    char text[32];
    // Dividing the nanoseconds by 10'000'000 gives hundredths, e.g. 12 s and 345678901 ns print as
    // "12.34".
    std::snprintf(text, sizeof text, "%lld.%02ld", static_cast<long long>(now.tv_sec), now.tv_nsec / 10'000'000);
    return text;
}

}  // namespace

AdapterBridge::AdapterBridge(HidPresenter& presenter, SimulatedAdapter& adapter, std::ostream& log)
    : presenter_(presenter), adapter_(adapter), log_(log) {}

void AdapterBridge::plug() {
    if (!adapter_.present()) {
        adapter_.plug();
    }
    presenter_.plug();
    log_ << "bridge: plugged" << std::endl;
}

void AdapterBridge::unplug() {
    if (adapter_.present()) {
        adapter_.unplug();
    }
    presenter_.unplug();
    log_ << "bridge: unplugged" << std::endl;
}

void AdapterBridge::serviceHost() {
    const auto bytes = presenter_.takeOutputReport();
    if (!bytes || !acceptable(*bytes)) {
        return;
    }
    link::Report request{};
    std::copy(bytes->begin(), bytes->end(), request.begin());
    if (!adapter_.writeRequest(request)) {
        return;  // an absent adapter takes nothing
    }
    // The request was taken but the adapter is gone, so there is no reply to read; the host side
    // is unplugged to match.
    if (!adapter_.present()) {
        // The simulator's Unplug fault: the adapter leaves before replying.
        presenter_.unplug();
        log_ << "bridge: unplugged (fault) at " << bootTime() << " s" << std::endl;
        return;
    }
    link::Report reply{};
    // A reply that the presenter cannot deliver does not count as answered.
    if (adapter_.readReply(reply) && presenter_.sendInputReport(reply)) {
        ++answered_;
    }
}

bool AdapterBridge::acceptable(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != link::kReportSize) {
        ++rejected_;
        log_ << "bridge: rejected an output report of " << bytes.size() << " bytes" << std::endl;
        return false;
    }
    // The size is checked first, so this index is within the report.
    if (bytes[link::block_request::kReportId] != link::kReportId) {
        ++rejected_;
        log_ << "bridge: rejected an output report with report id " << int{bytes[0]} << std::endl;
        return false;
    }
    return true;
}

}  // namespace ps::sim::bridge
