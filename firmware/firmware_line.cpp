/*
 * Classifies one plaintext line as an erase line, an Intel HEX record or neither, and converts
 * what it holds. classifyLine looks for the two marks anywhere in the line and hands it to
 * readErase and then readRecord; each either fills the FirmwareLine or throws FirmwareError with a
 * reason that fromPlaintext prefixes with the line number. A line with neither mark comes back
 * with both flags false. Only data records keep their bytes; other record types are validated and
 * then dropped.
 */
#include "firmware/firmware_line.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/hex_text.h"
#include "firmware/firmware_error.h"

namespace ps::firmware {

namespace {

using namespace record_layout;

// The length in data bytes each record type must have; data records any.
constexpr std::array<int, kLastKnownType + 1> kTypeDataLength = {-1, 0, 2, 4, 2, 4};

// Every byte that is not a digit maps to this sentinel, which no digit value from 0 to 15 can
// equal.
constexpr std::uint8_t kNotADigit = 0xFF;

// hex::digitValue as a table, for the digits of every record line.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t character = 0; character < values.size(); ++character) {
        const int value = hex::digitValue(static_cast<char>(character));
        values[character] = value < 0 ? kNotADigit : static_cast<std::uint8_t>(value);
    }
    return values;
}();

std::string hexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2x", value);
    return text;
}

// Two uppercase digits without prefix, as record types stand in the file: 5 gives "05"; four bytes
// hold them and the terminator.
std::string typeText(std::uint8_t type) {
    char text[4];
    std::snprintf(text, sizeof text, "%.2X", type);
    return text;
}

// `text` without the blanks at its end.
std::string_view withoutTrailingBlanks(std::string_view text) {
    // A line of blanks only yields an empty view, which both callers refuse.
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// "character 7 ('G')", 1-based like every position in messages.
std::string characterText(std::string_view text, std::size_t index) {
    return "character " + std::to_string(index + 1) + " ('" + std::string(1, text[index]) + "')";
}

void readErase(std::string_view text, FirmwareLine& line) {
    // Blanks after the digits are allowed, blanks before or between them are not.
    const std::string_view erase = withoutTrailingBlanks(text);
    const auto refuse = [](const std::string& detail) {
        throw FirmwareError("erase line must be \"$\" and four hexadecimal digits (blanks after them allowed): " +
                            detail);
    };
    if (erase.empty() || erase.front() != kEraseMark) refuse("it does not start with \"$\"");
    // The count is checked before the digits, so a line with a wrong count is reported by its
    // count even if it also holds a bad character.
    if (erase.size() != 1 + kEraseDigits) {
        refuse("it has " + std::to_string(erase.size() - 1) + " characters after \"$\"");
    }
    for (std::size_t index = 1; index < erase.size(); ++index) {
        if (hex::digitValue(erase[index]) < 0) refuse(characterText(erase, index) + " is not a hexadecimal digit");
    }
    line.isErase = true;
    // Digits pair up from offset 1: the first argument from characters 1 and 2, the next from 3
    // and 4, each high digit first.
    for (std::size_t index = 0; index < kEraseArgumentCount; ++index) {
        line.eraseArguments[index] = static_cast<std::uint8_t>(hex::digitValue(erase[1 + 2 * index]) * 16 +
                                                               hex::digitValue(erase[2 + 2 * index]));
    }
}

void readRecord(std::string_view text, FirmwareLine& line) {
    // Measured before trailing blanks are trimmed, so padding blanks count toward the limit; this
    // bound lets digitValues below be a fixed array.
    if (text.size() > kMaxDataLineLength) {
        throw FirmwareError("record line longer than " + std::to_string(kMaxDataLineLength) + " characters (" +
                            std::to_string(text.size()) + ")");
    }
    const std::string_view record = withoutTrailingBlanks(text);
    if (record.empty() || record.front() != kRecordMark) {
        throw FirmwareError("a line with \":\" must be an Intel HEX record, starting with \":\"");
    }
    // The digits' values; a record line has at most 126 digits.
    std::array<std::uint8_t, kMaxDataLineLength> digitValues;
    // Every character after the mark must be a digit; character i goes to digitValues[i - 1],
    // which fits since the trimmed record is no longer than kMaxDataLineLength.
    for (std::size_t index = 1; index < record.size(); ++index) {
        const std::uint8_t value = kDigitValues[static_cast<unsigned char>(record[index])];
        if (value == kNotADigit) {
            throw FirmwareError("record " + characterText(record, index) + " is not a hexadecimal digit");
        }
        digitValues[index - 1] = value;
    }
    const std::size_t digits = record.size() - 1;
    // Odd counts are refused before pairing, so no half byte is dropped.
    if (digits % 2 != 0) {
        throw FirmwareError("record has an odd number of hexadecimal digits (" + std::to_string(digits) + ")");
    }
    std::vector<std::uint8_t> bytes(digits / 2);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<std::uint8_t>(digitValues[2 * index] << 4 | digitValues[2 * index + 1]);
    }
    // Checked before the length and type bytes are read, so their indexes lie inside the vector.
    if (bytes.size() < kFramingBytes) {
        throw FirmwareError("record holds " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                            std::to_string(kFramingBytes) + " every record has");
    }
    // The length byte fixes the whole size: announcing 16 data bytes demands exactly 16 plus the
    // framing bytes.
    const std::size_t announced = bytes[kLengthIndex];
    if (bytes.size() != announced + kFramingBytes) {
        throw FirmwareError("record length byte announces " + std::to_string(announced) +
                            " data bytes, but the line holds " + std::to_string(bytes.size()) +
                            " record bytes instead of " + std::to_string(announced + kFramingBytes));
    }
    const std::uint8_t type = bytes[kTypeIndex];
    if (type > kLastKnownType) {
        throw FirmwareError("record type " + typeText(type) + " is not an Intel HEX record type (00 to " +
                            typeText(kLastKnownType) + ")");
    }
    // A negative table entry leaves a type's length free; any other entry is the only data length
    // that type may announce.
    if (kTypeDataLength[type] >= 0 && announced != static_cast<std::size_t>(kTypeDataLength[type])) {
        throw FirmwareError("record of type " + typeText(type) + " must hold " +
                            std::to_string(kTypeDataLength[type]) + " data bytes, not " + std::to_string(announced));
    }
    // The last byte must be the two's complement of the sum of all others modulo 256: for 00 00 00
    // 01 the sum is 1, so it must be 0xFF.
    std::uint8_t sum = 0;
    for (std::size_t index = 0; index + 1 < bytes.size(); ++index) {
        sum = static_cast<std::uint8_t>(sum + bytes[index]);
    }
    const auto wanted = static_cast<std::uint8_t>(-sum);
    if (bytes.back() != wanted) {
        throw FirmwareError("record checksum " + hexByte(bytes.back()) + " does not match its bytes (" +
                            hexByte(wanted) + " expected)");
    }
    // Other valid types return with isData false and their bytes dropped.
    if (type != kDataType) {
        return;
    }
    // The data-length cap applies only to data records, after the checks every record passes.
    if (announced > kMaxDataBytes) {
        throw FirmwareError("record longer than " + std::to_string(kMaxDataBytes) + " data bytes");
    }
    line.isData = true;
    line.recordBytes = std::move(bytes);
}

}  // namespace

FirmwareLine classifyLine(std::string_view text) {
    FirmwareLine line;
    // When both marks stand in a line, readErase runs first and readRecord is reached only if it
    // returns.
    if (text.find(kEraseMark) != std::string_view::npos) {
        readErase(text, line);
    }
    if (text.find(kRecordMark) != std::string_view::npos) {
        readRecord(text, line);
    }
    return line;
}

}  // namespace ps::firmware
