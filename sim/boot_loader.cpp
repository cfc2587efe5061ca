/*
 * Simulates the loader side of a firmware update as a small state machine kept in one BootLoader.
 * A challenge draws 22 random answer bytes, sends them back and keeps their XOR with the host's
 * bytes as the mask; every later erase or write line is unmasked with it, and the first such line
 * clears the stored image. The closing exchange marks the firmware complete only if a line arrived
 * since the challenge, then drops the mask, so any line after it is refused until the next
 * challenge.
 */
#include "sim/boot_loader.h"

#include <algorithm>

#include "common/open_values.h"

namespace ps::sim {

namespace {

// Offsets inside an unmasked write line: byte 0 is the marker, then the Intel HEX record fields
// length, address high, address low, type and the data.
constexpr std::size_t kRecordLength = 1;
constexpr std::size_t kRecordAddressHigh = 2;
constexpr std::size_t kRecordAddressLow = 3;
constexpr std::size_t kRecordType = 4;
constexpr std::size_t kRecordData = 5;

}  // namespace

DeviceResponse BootLoader::handle(link::Command command, std::uint8_t count, const std::uint8_t* data,
                                  const BootloaderState& loader, FirmwareState& firmware) {
    switch (command) {
    case link::Command::BootQuery: {
        const auto& pattern = open_values::kBootQueryPattern;
        // A query that differs from the pattern in length or in any byte is refused.
        if (count != pattern.size() || !std::equal(pattern.begin(), pattern.end(), data)) {
            return DeviceResponse::refused();
        }
        DeviceResponse response;
        response.payload.assign(loader.version.begin(), loader.version.end());
        // The version is padded with zeros or cut to 4 bytes, so the reply is always 4 version
        // bytes followed by the 2 model bytes.
        response.payload.resize(4, 0);
        response.payload.push_back(loader.model[0]);
        response.payload.push_back(loader.model[1]);
        return response;
    }
    case link::Command::Challenge: {
        if (count != kUpdatePayloadSize) {
            return DeviceResponse::refused();
        }
        std::uniform_int_distribution<int> byte(0, 255);
        std::array<std::uint8_t, kUpdatePayloadSize> mask{};
        DeviceResponse response;
        for (std::size_t i = 0; i < kUpdatePayloadSize; ++i) {
            const auto answer = static_cast<std::uint8_t>(byte(random_));
            response.payload.push_back(answer);
            // The mask is host byte XOR answer byte; the host knows both, so it can mask its lines
            // in such a way that line XOR mask gives the plain line here.
            mask[i] = static_cast<std::uint8_t>(data[i] ^ answer);
        }
        mask_ = mask;
        // A new challenge rearms the flag, so a closing with no line after it leaves the current
        // image and its complete state alone.
        imageUntouched_ = true;
        return response;
    }
    case link::Command::FirmwareLine:
        return firmwareLine(count, data, firmware);
    case link::Command::CloseUpdate: {
        const auto& pattern = open_values::kClosingPattern;
        if (count != kUpdatePayloadSize || !std::equal(pattern.begin(), pattern.end(), data)) {
            return DeviceResponse::refused();
        }
        ++firmware.closed;
        // The loader starts the application it was just given; a closing
        // exchange without a line since the challenge (the user said No, a
        // wrong model) leaves the servo as it was.
        if (!imageUntouched_) {
            firmware.complete = true;
        }
        mask_.reset();
        return DeviceResponse{1, 0, {0x00}};
    }
    default:
        return DeviceResponse::refused();
    }
}

DeviceResponse BootLoader::firmwareLine(std::uint8_t count, const std::uint8_t* data, FirmwareState& firmware) {
    // Without a challenge since the last closing or reset there is no mask, and every line is
    // refused.
    if (count != kUpdatePayloadSize || !mask_) {
        return DeviceResponse::refused();
    }
    std::array<std::uint8_t, kUpdatePayloadSize> line{};
    for (std::size_t i = 0; i < kUpdatePayloadSize; ++i) {
        line[i] = static_cast<std::uint8_t>(data[i] ^ (*mask_)[i]);
    }
    if (line[0] != kEraseMarker && line[0] != kWriteMarker) {
        return DeviceResponse::refused();
    }
    if (imageUntouched_) {
        // The old application is overwritten from here on.
        imageUntouched_ = false;
        firmware.complete = false;
        firmware.erased.clear();
        firmware.records.clear();
    }
    if (line[0] == kEraseMarker) {
        firmware.erased.push_back({line[1], line[2]});
        return DeviceResponse{1, 0, {kEraseDone}};
    }
    const std::uint8_t length = line[kRecordLength];
    // Only 17 data bytes fit after the 5 header bytes of a 22-byte line, so a record declaring 20
    // keeps 17.
    const std::size_t received = std::min<std::size_t>(length, kUpdatePayloadSize - kRecordData);
    FirmwareRecord record;
    record.address = static_cast<std::uint16_t>((line[kRecordAddressHigh] << 8) | line[kRecordAddressLow]);
    record.type = line[kRecordType];
    record.data.assign(line.begin() + kRecordData, line.begin() + kRecordData + received);
    // Intel HEX: two's complement of the sum of length, address, type and data.
    unsigned sum = line[kRecordLength] + line[kRecordAddressHigh] + line[kRecordAddressLow] + line[kRecordType];
    for (const std::uint8_t value : record.data) {
        sum += value;
    }
    firmware.records.push_back(std::move(record));
    // The reply is the checksum of the bytes that arrived. For length 2, address 0x0100, type 0
    // and data 0x12 0x34, the sum is 0x49 and the reply is 0xB7. A sum whose low byte is 0 gives
    // 0x100, which the cast turns into 0.
    return DeviceResponse{1, 0, {static_cast<std::uint8_t>(0x100 - (sum & 0xFF))}};
}

}  // namespace ps::sim
