#pragma once
// Presents the simulated adapter as a USB device: a HID function of a USB
// gadget set up through configfs and bound to a device controller (on a test
// machine the dummy_hcd loop-back, whose host side the kernel's usbhid driver
// then sees like any plugged-in adapter, with the USB descriptor strings).
// plug() binds the gadget to the controller, unplug() unbinds it: a real
// disconnect on the bus.
//
// Needs configfs mounted at /sys/kernel/config and the modules
// libcomposite and usb_f_hid loaded.

#include <filesystem>
#include <string>

#include "sim/bridge/hid_presenter.h"

namespace ps::sim::bridge {

class GadgetPresenter : public HidPresenter {
public:
    // Builds the gadget's configfs tree (ids, strings, one HID function with
    // the adapter's report descriptor, one configuration). Throws
    // std::runtime_error when configfs refuses; what was built is removed.
    // `controller`: the device controller to bind to; empty takes the first
    // one in /sys/class/udc.
    GadgetPresenter(std::string productName, std::string controller = {},
                    std::filesystem::path configfsRoot = "/sys/kernel/config/usb_gadget");
    // Unplugs and removes the configfs tree.
    ~GadgetPresenter() override;
    GadgetPresenter(const GadgetPresenter&) = delete;
    GadgetPresenter& operator=(const GadgetPresenter&) = delete;

    void plug() override;
    void unplug() override;
    bool plugged() const override { return fd_ >= 0; }
    int fd() const override { return fd_; }
    std::optional<std::vector<std::uint8_t>> takeOutputReport() override;
    bool sendInputReport(const link::Report& report) override;

private:
    void build(const std::string& productName);
    void tearDown() noexcept;
    std::filesystem::path functionNode() const;

    std::filesystem::path gadget_;
    std::string controller_;
    int fd_ = -1;
};

}  // namespace ps::sim::bridge
