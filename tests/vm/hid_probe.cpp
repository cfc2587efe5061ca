// hid_probe: finds the adapter through hidapi's hidraw backend, sends one
// identify request (report id 4) and checks the 64-byte reply. A first sign
// of life of the HID path, independent of the tool's own link code.
//
//   hid_probe [--product NAME]   exit 0 when the exchange worked

#include <hidapi.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "common/open_values.h"
#include "link/report.h"
#include "link/wide_text.h"

namespace {

// hid_read_timeout waits this long. On a timeout it returns 0, which is reported below as a wrong
// length.
constexpr int kReadTimeoutMs = 1000;

// Returns 1 so that callers can return its result as the exit status.
int fail(const std::string& message) {
    std::fprintf(stderr, "probe: FAIL %s\n", message.c_str());
    return 1;
}

// hidapi strings may be null; they become empty text.
std::string text(const wchar_t* wide) {
    return wide != nullptr ? ps::link::wideToUtf8(wide) : std::string();
}

int probe(const std::string& expectedProduct) {
    using namespace ps;
    // Only the first enumerated device is used.
    hid_device_info* found = hid_enumerate(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    if (found == nullptr) {
        return fail("hid_enumerate found no device 0471:13aa");
    }
    // Copied before hid_free_enumeration, which frees the list together with its strings.
    const std::string path = found->path;
    const std::string product = text(found->product_string);
    std::printf("probe: found %s product \"%s\" manufacturer \"%s\"\n", path.c_str(), product.c_str(),
                text(found->manufacturer_string).c_str());
    hid_free_enumeration(found);
    // An empty expectation skips the product check.
    if (!expectedProduct.empty() && product != expectedProduct) {
        return fail("product string \"" + product + "\", expected \"" + expectedProduct + "\"");
    }

    hid_device* device = hid_open_path(path.c_str());
    if (device == nullptr) {
        return fail("hid_open_path " + path + ": " + text(hid_error(nullptr)));
    }
    link::Report request{};
    request[link::block_request::kReportId] = link::kReportId;
    request[link::block_request::kCommand] = static_cast<std::uint8_t>(link::Command::Identify);
    request[link::block_request::kLength] = 4;
    // The report id travels in byte 0, so the whole report counts and any shorter write is a
    // failure.
    const int written = hid_write(device, request.data(), request.size());
    if (written != static_cast<int>(request.size())) {
        const std::string error = text(hid_error(device));
        hid_close(device);
        return fail("hid_write returned " + std::to_string(written) + ": " + error);
    }
    link::Report reply{};
    const int read = hid_read_timeout(device, reply.data(), reply.size(), kReadTimeoutMs);
    // The error text is read before hid_close, while the handle is still valid.
    const std::string readError = read < 0 ? text(hid_error(device)) : std::string();
    hid_close(device);
    if (read != static_cast<int>(reply.size())) {
        return fail("hid_read_timeout returned " + std::to_string(read) + " (64 expected) " + readError);
    }
    if (reply[link::reply::kReportId] != link::kReportId) {
        return fail("reply report id " + std::to_string(reply[0]));
    }
    if (reply[link::reply::kAck] != 1 || reply[link::reply::kError] != 0) {
        return fail("reply ack " + std::to_string(reply[link::reply::kAck]) + " error " +
                    std::to_string(reply[link::reply::kError]));
    }
    // The payload holds the family byte followed by three version bytes.
    const auto* identify = reply.data() + link::reply::kPayload;
    std::printf("probe: identify family %u version %u.%u.%u\n", identify[0], identify[1], identify[2], identify[3]);
    return 0;
}

}  // namespace

// Takes either no arguments or exactly --product NAME; anything else exits with 2.
int main(int argc, char** argv) {
    std::string expectedProduct;
    if (argc == 3 && std::string_view(argv[1]) == "--product") {
        expectedProduct = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: hid_probe [--product NAME]\n");
        return 2;
    }
    if (hid_init() != 0) {
        return fail("hid_init failed");
    }
    const int status = probe(expectedProduct);
    // hid_exit runs whatever probe returned. Its failure only prints a warning and does not change
    // the status.
    if (hid_exit() != 0) {
        std::fprintf(stderr, "probe: hid_exit failed\n");
    }
    return status;
}
