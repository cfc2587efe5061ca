// A whole *.sfw file: its layout (header block, length, padding), the
// decryption and the plaintext behind it. The first byte chooses how the
// rest is used: as the file's bytes (odd), or as a plaintext that is first
// encrypted into a well-formed file (even), so mutations reach the lines
// behind a correct header too. Either the file is accepted or a
// FirmwareError refuses it; nothing may read or write out of bounds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher_file_layout.h"
#include "cipher/txaes.h"
#include "firmware/firmware_error.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_key.h"

namespace {

namespace layout = ps::cipher::file_layout;

// The file AESEncFile would write for `plain`, built in memory.
std::string encrypted(const std::uint8_t* plain, std::size_t size, const ps::firmware::FirmwareKey& key,
                      const ps::cipher::TXAes& cipher) {
    std::array<std::uint8_t, layout::kHeaderSize> header{};
    const auto length = static_cast<std::uint32_t>(size);
    for (std::size_t i = 0; i < layout::kLengthSize; ++i) {
        header[layout::kLengthOffset + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::memset(header.data() + layout::kCheckOffset, layout::kCheckByte, layout::kCheckCount);
    std::vector<std::uint8_t> content(plain, plain + size);
    content.resize((size + 15) / 16 * 16, 0);
    std::string file(layout::kHeaderSize + content.size(), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(file.data());
    if (cipher.AESEncBlk(header.data(), out, key.data()) != 1) std::abort();
    if (!content.empty() &&
        !cipher.AESEncBuf(content.data(), content.size(), out + layout::kHeaderSize, key.data(),
                          layout::kInitialVector.data())) {
        std::abort();
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const ps::firmware::FirmwareKey key = ps::firmware::defaultFirmwareKey();
    ps::cipher::TXAes cipher;
    const bool raw = (data[0] & 1) != 0;
    const std::string file = raw ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                 : encrypted(data + 1, size - 1, key, cipher);
    try {
        const ps::firmware::FirmwareFile firmware =
            ps::firmware::FirmwareFile::fromEncrypted(file, key, cipher, "fuzz.sfw");
        if (firmware.count() == 0) std::abort();
        for (std::size_t index = 0; index < firmware.count(); ++index) {
            static_cast<void>(firmware.line(index));
        }
    } catch (const ps::firmware::FirmwareError&) {
    }
    return 0;
}
