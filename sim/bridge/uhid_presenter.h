#pragma once
// Presents the simulated adapter through the kernel's user-space HID driver
// (/dev/uhid): the kernel creates a HID device with the adapter's ids and
// descriptor, hid-generic binds it and a hidraw node appears. hidapi's
// hidraw backend takes the product string from the uhid device name on this
// path, so the name is the product string.

#include <memory>
#include <string>

#include "sim/bridge/hid_presenter.h"

struct uhid_event;

namespace ps::sim::bridge {

class UhidPresenter : public HidPresenter {
public:
    // Opens `uhidPath`; throws std::runtime_error when it cannot (module
    // uhid not loaded, no permission). The device appears only with plug().
    UhidPresenter(std::string productName, std::string uhidPath = "/dev/uhid");
    // Destroys the device (if plugged) and closes /dev/uhid.
    ~UhidPresenter() override;
    UhidPresenter(const UhidPresenter&) = delete;
    UhidPresenter& operator=(const UhidPresenter&) = delete;

    void plug() override;
    void unplug() override;
    bool plugged() const override { return plugged_; }
    int fd() const override { return plugged_ ? fd_ : -1; }
    std::optional<std::vector<std::uint8_t>> takeOutputReport() override;
    bool sendInputReport(const link::Report& report) override;

private:
    bool writeEvent(const uhid_event& event, const char* what);
    void refuseRequest(const uhid_event& request);

    std::string productName_;
    int fd_ = -1;
    bool plugged_ = false;
    std::unique_ptr<uhid_event> event_;  // one event is 4 KiB and more: kept off the stack
};

}  // namespace ps::sim::bridge
