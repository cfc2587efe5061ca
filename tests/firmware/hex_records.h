#pragma once
// Builders of firmware plaintext lines for tests and benchmarks, written
// independently of the code under test.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ps::firmware::testing {

// The Intel HEX checksum: two's complement of the byte sum.
inline std::uint8_t intelHexChecksum(const std::vector<std::uint8_t>& bytes) {
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

inline std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

// ":LLAAAATT<data>CC" with the correct checksum.
inline std::string intelHexRecord(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(intelHexChecksum(bytes));
    std::string record = ":";
    record += hexText(bytes);
    return record;
}

// A data record of `length` bytes first, first + 1, ...
inline std::string dataRecord(std::uint16_t address, int length, std::uint8_t first = 0) {
    std::vector<std::uint8_t> data;
    for (int index = 0; index < length; ++index) {
        data.push_back(static_cast<std::uint8_t>(first + index));
    }
    return intelHexRecord(0, address, data);
}

// A one-byte data record at `address` whose checksum is `checksum`.
inline std::string dataRecordWithChecksum(std::uint16_t address, std::uint8_t checksum) {
    const unsigned framing = 1u + (address >> 8) + (address & 0xFF);
    const auto data = static_cast<std::uint8_t>(0x200 - framing - checksum);
    return intelHexRecord(0, address, {data});
}

}  // namespace ps::firmware::testing
