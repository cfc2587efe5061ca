#pragma once
// -v: every exchange with the adapter on stderr, as hexadecimal bytes, one
// line per report: "> 04 8A 00 00 04 ..." for a request, "< 04 01 00 ..."
// for its reply, "< no reply" for a read that got none.

#include <memory>
#include <ostream>
#include <string>

#include "link/enumerating_controller.h"

namespace ps::cli {

// Passes every transfer on to `inner` and writes it to `trace`, which must
// outlive the device.
class TracedDevice final : public link::EnumeratedDevice {
public:
    TracedDevice(std::unique_ptr<link::EnumeratedDevice> inner, std::ostream& trace);

    bool writeReport(const link::Report& report) override;
    bool readReport(link::Report& report) override;
    void markGone() override;
    link::DeviceError lastError() const override { return inner_->lastError(); }

private:
    std::unique_ptr<link::EnumeratedDevice> inner_;
    std::ostream& trace_;
};

// "04 8A 00 ..." (64 bytes, upper case, separated by spaces).
std::string reportHex(const link::Report& report);

}  // namespace ps::cli
