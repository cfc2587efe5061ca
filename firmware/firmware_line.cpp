#include "firmware/firmware_line.h"

#include <cstdio>
#include <string>

#include "firmware/firmware_error.h"
#include "firmware/hex_pair.h"

namespace ps::firmware {

namespace {

using namespace record_layout;

bool isDataLine(std::string_view text) {
    const std::size_t typeStart = kTypePosition - 1;
    return text.find(kRecordMark) != std::string_view::npos && text.size() >= typeStart + kDataType.size() &&
           text.substr(typeStart, kDataType.size()) == kDataType;
}

std::string hexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2x", value);
    return text;
}

std::vector<std::uint8_t> readRecord(std::string_view text) {
    if (text.size() > kMaxDataLineLength) {
        throw FirmwareError("data line longer than " + std::to_string(kMaxDataLineLength) + " characters (" +
                            std::to_string(text.size()) + ")");
    }
    // A trailing odd character (a blank, say) is not part of any pair.
    const std::size_t pairCount = (text.size() - 1) / 2;
    std::vector<std::uint8_t> bytes(pairCount);
    for (std::size_t index = 0; index < pairCount; ++index) {
        bytes[index] = hexPair(text, kFirstPairPosition + 2 * index);
    }
    const std::size_t announced = bytes[kLengthIndex];
    if (bytes.size() != announced + kFramingBytes) {
        throw FirmwareError("record length byte announces " + std::to_string(announced) +
                            " data bytes, but the line holds " + std::to_string(bytes.size()) +
                            " record bytes instead of " + std::to_string(announced + kFramingBytes));
    }
    if (announced > kMaxDataBytes) {
        throw FirmwareError("record longer than " + std::to_string(kMaxDataBytes) + " data bytes");
    }
    std::uint8_t sum = 0;
    for (std::size_t index = 0; index + 1 < bytes.size(); ++index) {
        sum = static_cast<std::uint8_t>(sum + bytes[index]);
    }
    const auto wanted = static_cast<std::uint8_t>(-sum);
    if (bytes.back() != wanted) {
        throw FirmwareError("record checksum " + hexByte(bytes.back()) + " does not match its bytes (" +
                            hexByte(wanted) + " expected)");
    }
    return bytes;
}

}  // namespace

FirmwareLine classifyLine(std::string_view text) {
    FirmwareLine line;
    if (text.find(kEraseMark) != std::string_view::npos) {
        line.isErase = true;
        for (std::size_t index = 0; index < kEraseArgumentCount; ++index) {
            line.eraseArguments[index] = hexPair(text, kFirstPairPosition + 2 * index);
        }
    }
    if (isDataLine(text)) {
        line.isData = true;
        line.recordBytes = readRecord(text);
    }
    return line;
}

}  // namespace ps::firmware
