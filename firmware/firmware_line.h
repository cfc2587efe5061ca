#pragma once
// One line of a firmware plaintext and what it asks of the boot loader.
//
//  - Erase line: any line containing "$". Its two argument bytes are the
//    hexadecimal pairs at characters 2-3 and 4-5 (1-based).
//  - Data line: any line containing ":" whose characters 8-9 are the text
//    "00" (an Intel HEX data record, compared as text). Its record bytes are
//    the pairs from character 2 on, (length - 1) / 2 of them: LL, address
//    high, address low, type 0, LL data bytes, the record checksum.
//  - Every other line (empty, neither "$" nor ":", Intel HEX records of other
//    types such as end of file or extended addresses) carries no request.
// A line may be both; it is then erased first and written second.
//
// A data record reaches the device only whole and intact, so classifyLine
// refuses one that is not (see kMaxDataLineLength and kMaxDataBytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ps::firmware {

namespace record_layout {
inline constexpr char kEraseMark = '$';
inline constexpr char kRecordMark = ':';
inline constexpr std::size_t kTypePosition = 8;        // characters 8-9: the record type
inline constexpr std::string_view kDataType = "00";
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
// context (the caller adds it), when an erase argument or a record pair is
// not hexadecimal (the conversion's own text), and when a data line is longer
// than 127 characters, does not hold exactly the bytes its length byte
// announces, has more than 16 data bytes, or its Intel HEX checksum (two's
// complement of the sum of the other record bytes) is wrong.
FirmwareLine classifyLine(std::string_view text);

}  // namespace ps::firmware
