#pragma once
// How the simulated adapter presents itself to a host's HID stack: the USB
// ids, the strings and the report descriptor (the product string is the
// simulator's adapter product name). Both presentations (uhid and
// the USB gadget) use these, so a host sees the same device on either path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/open_values.h"
#include "link/hid_device.h"
#include "link/report.h"

namespace ps::sim::bridge {

inline constexpr std::uint16_t kVendorId = open_values::kAdapterVendorId;
inline constexpr std::uint16_t kProductId = open_values::kAdapterProductId;
inline constexpr std::uint16_t kDeviceRelease = 0x0100;  // bcdDevice 1.00

inline constexpr std::string_view kManufacturer = "Simulated Servo Works";
inline constexpr std::string_view kSerialNumber = "SIM0001";

// Report id 4 followed by 63 data bytes, in both directions: one input and one
// output report of the vendor page. The host sends and receives 64 bytes with
// the id in byte 0.
inline constexpr std::size_t kReportDataSize = link::kReportSize - 1;
inline constexpr std::array<std::uint8_t, 29> kReportDescriptor = {
    0x06, 0x00, 0xFF,        // Usage Page (vendor 0xFF00)
    0x09, 0x01,              // Usage (1)
    0xA1, 0x01,              // Collection (Application)
    0x85, link::kReportId,   //   Report ID (4)
    0x15, 0x00,              //   Logical Minimum (0)
    0x26, 0xFF, 0x00,        //   Logical Maximum (255)
    0x75, 0x08,              //   Report Size (8 bits)
    0x95, kReportDataSize,   //   Report Count (63)
    0x09, 0x02,              //   Usage (2)
    0x81, 0x02,              //   Input (Data, Variable, Absolute)
    0x09, 0x03,              //   Usage (3)
    0x91, 0x02,              //   Output (Data, Variable, Absolute)
    0xC0,                    // End Collection
};
static_assert(kReportDataSize == 63);

}  // namespace ps::sim::bridge
