#pragma once
// One line of a firmware plaintext and what it asks of the boot loader.
//
//  - Erase line: any line containing "$". It must be "$" followed by exactly
//    four hexadecimal digits (blanks after them allowed): its two argument
//    bytes, characters 2-3 and 4-5 (1-based).
//  - Intel HEX record: any line containing ":". It must be a well-formed
//    record: ":" first, then pairs of hexadecimal digits (blanks after them
//    allowed): LL, address high, address low, type, LL data bytes, checksum;
//    a type from 00 to 05 with the length its type demands (01: 0, 02 and
//    04: 2, 03 and 05: 4) and a correct checksum (two's complement of the
//    sum of the other bytes), whatever its type.
//  - Data line: a record of type 00. Its record bytes are sent; records of
//    other types (end of file, extended or start addresses) carry no request.
//  - Every other line (empty, neither "$" nor ":") carries no request.
// The rules leave no line that is both an erase and a data line.
//
// The cipher has no integrity check: a damaged file decrypts to garbled
// blocks of text. These rules, with the file-wide ones of FirmwareFile,
// refuse such text instead of skipping what no longer looks like a line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ps::firmware {

namespace record_layout {
inline constexpr char kEraseMark = '$';
inline constexpr char kRecordMark = ':';
inline constexpr std::uint8_t kDataType = 0x00;
inline constexpr std::uint8_t kLastKnownType = 0x05;   // 00-05 are Intel HEX's types
inline constexpr std::size_t kEraseDigits = 4;
inline constexpr std::size_t kFirstPairPosition = 2;
inline constexpr std::size_t kEraseArgumentCount = 2;   // characters 2-3 and 4-5
// Record bytes: LL, address high, address low, type, LL data bytes, checksum.
inline constexpr std::size_t kLengthIndex = 0;
inline constexpr std::size_t kAddressHighIndex = 1;
inline constexpr std::size_t kAddressLowIndex = 2;
inline constexpr std::size_t kTypeIndex = 3;
inline constexpr std::size_t kDataIndex = 4;
inline constexpr std::size_t kFramingBytes = 5;         // all but the data bytes
// A request holds a marker and 21 further bytes: a record travels whole only
// with at most 16 data bytes (its checksum is never sent).
inline constexpr std::size_t kMaxDataBytes = 16;
// The request buffer holds a marker and at most 63 record bytes.
inline constexpr std::size_t kMaxDataLineLength = 127;
}  // namespace record_layout

struct FirmwareLine {
    bool isErase = false;
    std::array<std::uint8_t, record_layout::kEraseArgumentCount> eraseArguments{};
    bool isData = false;
    // Data line only: LL, address high, address low, type 0, data, checksum.
    std::vector<std::uint8_t> recordBytes;

    std::uint8_t dataLength() const { return recordBytes[record_layout::kLengthIndex]; }
    // The checksum the device must answer a write with (record byte 4 + LL).
    std::uint8_t expectedChecksum() const {
        return recordBytes[record_layout::kDataIndex + dataLength()];
    }
};

// Classifies and converts one line. Throws FirmwareError, without line
// context (the caller adds it), when an erase line or a record is not as
// described above, when a record line is longer than 127 characters, or a
// data record has more than 16 data bytes. Does not look at printability
// (FirmwareFile checks every line for that first).
FirmwareLine classifyLine(std::string_view text);

}  // namespace ps::firmware
