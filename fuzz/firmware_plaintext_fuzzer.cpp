// Firmware plaintext from a decrypted file: any bytes must either parse into
// lines whose requests fit the request buffer, or be refused with a
// FirmwareError; nothing may read or write out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firmware/firmware_error.h"
#include "firmware/firmware_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view plaintext(reinterpret_cast<const char*>(data), size);
    try {
        const ps::firmware::FirmwareFile file = ps::firmware::FirmwareFile::fromPlaintext(plaintext);
        // An accepted file always has its header line.
        if (file.count() == 0) std::abort();
    } catch (const ps::firmware::FirmwareError&) {
    }
    return 0;
}
