#pragma once
// Writes a firmware file (*.sfw) from a plaintext with the project's own
// cipher, for tests that flash or damage it.

#include <filesystem>
#include <fstream>
#include <string>

#include "cipher/txaes.h"
#include "firmware/firmware_key.h"

namespace ps::firmware::testing {

// Encrypts `plaintext` into `encrypted`; the plaintext travels through a file
// beside it that is removed again. False when the cipher failed.
inline bool writeSfw(const std::string& plaintext, const std::filesystem::path& encrypted,
                     const FirmwareKey& key = defaultFirmwareKey()) {
    const std::filesystem::path plain = encrypted.string() + ".plain";
    {
        std::ofstream stream(plain, std::ios::binary | std::ios::trunc);
        stream.write(plaintext.data(), static_cast<std::streamsize>(plaintext.size()));
    }
    cipher::TXAes cipher;
    const bool written = cipher.AESEncFile(plain, encrypted, key.data());
    std::filesystem::remove(plain);
    return written;
}

}  // namespace ps::firmware::testing
