#include "link/hidapi_controller.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <string>

#include "common/open_values.h"
#include "link/wide_text.h"

namespace ps::link {

namespace {

std::string hidapiError(hid_device* device) {
    const wchar_t* message = hid_error(device);
    return message != nullptr ? wideToUtf8(message) : std::string("unknown error");
}

// One HID device, opened at its first transfer and closed when it leaves or
// is destroyed.
class HidapiDevice : public EnumeratedDevice {
public:
    HidapiDevice(DeviceInfo info, std::chrono::milliseconds readTimeout)
        : EnumeratedDevice(std::move(info)), readTimeout_(readTimeout) {}
    ~HidapiDevice() override { close(); }

    void markGone() override {
        EnumeratedDevice::markGone();
        close();
    }

    bool writeReport(const Report& report) override {
        error_ = {};
        if (!open() || !discardStaleInput()) {
            return false;
        }
        const int written = hid_write(handle_, report.data(), report.size());
        if (written < static_cast<int>(report.size())) {
            error_.text = written < 0 ? hidapiError(handle_) : "the report was written only in part";
            return false;
        }
        return true;
    }

    bool readReport(Report& report) override {
        error_ = {};
        if (!open()) {
            return false;
        }
        Report received{};
        const int timeout = static_cast<int>(readTimeout_.count());
        const int count = hid_read_timeout(handle_, received.data(), received.size(), timeout);
        // 0: nothing arrived within the time-out; -1: the read failed.
        if (count < 0) {
            error_.text = hidapiError(handle_);
            return false;
        }
        if (count == 0) {
            error_.text = "no reply within " + std::to_string(readTimeout_.count()) + " ms";
            return false;
        }
        report = received;
        return true;
    }

    DeviceError lastError() const override { return error_; }

private:
    // A reply that came after its read had timed out would otherwise be
    // taken as the answer to the next request.
    bool discardStaleInput() {
        constexpr int kMaxStaleReports = 16;
        Report stale{};
        for (int i = 0; i < kMaxStaleReports; ++i) {
            const int count = hid_read_timeout(handle_, stale.data(), stale.size(), 0);
            if (count == 0) {
                return true;
            }
            if (count < 0) {
                error_.text = hidapiError(handle_);
                return false;
            }
        }
        return true;
    }

    bool open() {
        if (gone()) {
            error_.text = "the device was unplugged";
            return false;
        }
        if (handle_ == nullptr) {
            errno = 0;
            handle_ = hid_open_path(info().path.c_str());
            if (handle_ == nullptr) {
                const int openErrno = errno;
                // hidapi keeps the reason of a failed open as its global error.
                error_.text = hidapiError(nullptr);
                error_.accessDenied = openErrno == EACCES || openErrno == EPERM;
                return false;
            }
        }
        return true;
    }

    void close() {
        if (handle_ != nullptr) {
            hid_close(handle_);
            handle_ = nullptr;
        }
    }

    std::chrono::milliseconds readTimeout_;
    hid_device* handle_ = nullptr;
    DeviceError error_;
};

}  // namespace

HidapiController::HidapiController(std::chrono::milliseconds readTimeout) : readTimeout_(readTimeout) {
    if (hid_init() != 0) {
        throw std::runtime_error("HID library could not be initialised: " + hidapiError(nullptr));
    }
}

HidapiController::~HidapiController() {
    // The device objects close their handles before hidapi goes away.
    releaseAllDevices();
    if (hid_exit() != 0) {
        std::cerr << "HID library did not shut down cleanly: " << hidapiError(nullptr) << '\n';
    }
}

std::vector<DeviceInfo> HidapiController::enumerate() {
    std::vector<DeviceInfo> devices;
#ifdef _WIN32
    // Windows' hidapi opens every HID device it lists to read its strings,
    // and the list is taken every second there (no hotplug monitor): only the
    // adapter's ids are asked for.
    hid_device_info* const list = hid_enumerate(open_values::kAdapterVendorId, open_values::kAdapterProductId);
#else
    hid_device_info* const list = hid_enumerate(0, 0);
#endif
    for (const hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->path == nullptr) {
            continue;
        }
        DeviceInfo info;
        info.path = entry->path;
        info.vendorId = entry->vendor_id;
        info.productId = entry->product_id;
        if (entry->product_string != nullptr) {
            info.productName = wideToUtf8(entry->product_string);
        }
        devices.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    return devices;
}

std::unique_ptr<EnumeratedDevice> HidapiController::createDevice(const DeviceInfo& info) {
    return std::make_unique<HidapiDevice>(info, readTimeout_);
}

}  // namespace ps::link
