#pragma once
// A large firmware file for the update benchmarks: the demo servo's module
// name, one erase line per KiB, then `records` data records of 16 bytes,
// encrypted with the default firmware key.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cipher/txaes.h"
#include "firmware/firmware_key.h"
#include "tests/firmware/hex_records.h"

namespace ps::bench {

inline constexpr int kLargeFirmwareDataBytes = 16;

struct LargeFirmware {
    std::string sfw;    // path of the encrypted file
    int lines = 0;      // plaintext lines
    int sentLines = 0;  // erase and data lines: the requests an update sends for them
};

// Writes firmware.txt and firmware.sfw into `directory`; an empty sfw path
// when a file cannot be written (the reason went to stderr).
inline LargeFirmware writeLargeFirmware(const std::filesystem::path& directory, int records) {
    const int eraseLines = records * kLargeFirmwareDataBytes / 1024;
    std::string plaintext = "@0A01SVA-1509\r\n";
    for (int page = 0; page < eraseLines; ++page) {
        char line[16];
        std::snprintf(line, sizeof line, "$%02X00\r\n", page * 4);
        plaintext += line;
    }
    plaintext += ":020000040000FA\r\n";
    for (int record = 0; record < records; ++record) {
        plaintext += firmware::testing::dataRecord(static_cast<std::uint16_t>(record * kLargeFirmwareDataBytes),
                                                   kLargeFirmwareDataBytes, static_cast<std::uint8_t>(record * 7)) +
                     "\r\n";
    }
    plaintext += ":00000001FF\r\n";

    LargeFirmware result;
    const std::filesystem::path plain = directory / "firmware.txt";
    {
        std::ofstream stream(plain, std::ios::binary);
        stream << plaintext;
        if (!stream.good()) {
            std::fprintf(stderr, "cannot write %s\n", plain.c_str());
            return result;
        }
    }
    const std::string sfw = (directory / "firmware.sfw").string();
    cipher::TXAes cipher;
    const firmware::FirmwareKey key = firmware::defaultFirmwareKey();
    if (!cipher.AESEncFile(plain, sfw, key.data())) {
        std::fprintf(stderr, "cannot encrypt %s\n", plain.c_str());
        return result;
    }
    result.sfw = sfw;
    result.lines = 1 + eraseLines + 1 + records + 1;
    result.sentLines = eraseLines + records;
    return result;
}

}  // namespace ps::bench
