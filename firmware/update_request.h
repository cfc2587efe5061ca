#pragma once
// The payloads of the firmware update's exchanges with the boot loader
// (commands 128-131) and how erase and write requests are built. Each request
// is built in a 64-byte buffer filled with 0xFF; its first 22 bytes are the
// payload, masked with the update mask before they are sent.
//
// Erase request: byte 0 = 0x0A, bytes 1-2 = the erase line's arguments,
//   bytes 3-21 random.
// Write request: byte 0 = 0x3A (":"), then the record bytes: byte 1 = LL,
//   bytes 2-3 = load address high, low, byte 4 = type 0, bytes 5..4+LL = the
//   data; bytes 5+LL..21 random (the first takes the checksum's place, which
//   is never sent). Records of more than 16 data bytes never get here: they
//   could not travel whole, and loading refuses them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "firmware/firmware_line.h"
#include "firmware/random_byte_source.h"

namespace ps::firmware {

namespace update_exchange {
// Boot query (128): the 4-byte pattern; after kBootReplyPause a 6-byte reply:
// bytes 0-3 the boot version ("V1.3"), bytes 4-5 the model.
inline constexpr std::size_t kBootQuerySize = 4;
inline constexpr std::size_t kBootReplySize = 6;
inline constexpr std::size_t kBootVersionSize = 4;
inline constexpr std::size_t kBootModelOffset = 4;
inline constexpr std::size_t kBootModelSize = 2;
inline constexpr std::uint8_t kBootAnswer = 'V';
static_assert(kBootModelOffset + kBootModelSize == kBootReplySize);
// Challenge (129): 22 random bytes out, 22 bytes back; their XOR is the mask.
inline constexpr std::size_t kPayloadSize = 22;
// Erase or write (130): one reply byte; 0x55 acknowledges an erase, a write
// is answered with the record's checksum.
inline constexpr std::size_t kLineReplySize = 1;
inline constexpr std::uint8_t kEraseDone = 0x55;
// Closing (131): the closing pattern in bytes 0-2, the rest 0; one reply byte.
inline constexpr std::size_t kClosingReplySize = 1;
// Adapter configuration byte (144) around an update on the "1.2" adapter.
inline constexpr std::uint8_t kAdapterConfigForUpdate = 0;
inline constexpr std::uint8_t kAdapterConfigNormal = 14;
}  // namespace update_exchange

namespace update_request {
inline constexpr std::size_t kBufferSize = 64;
inline constexpr std::uint8_t kFill = 0xFF;
inline constexpr std::size_t kMarker = 0;
inline constexpr std::uint8_t kEraseMarker = 0x0A;
inline constexpr std::uint8_t kWriteMarker = 0x3A;
inline constexpr std::size_t kEraseArguments = 1;
inline constexpr std::size_t kEraseRandomFrom = kEraseArguments + record_layout::kEraseArgumentCount;
inline constexpr std::size_t kRecordBytes = 1;  // record byte k goes to byte 1 + k
// The first payload byte after the data: the checksum's place.
constexpr std::size_t checksumPosition(std::size_t dataLength) {
    return kRecordBytes + record_layout::kDataIndex + dataLength;
}
static_assert(checksumPosition(record_layout::kMaxDataBytes) == update_exchange::kPayloadSize - 1,
              "a record of 16 data bytes fills the payload up to the checksum's place");
}  // namespace update_request

using RequestBuffer = std::array<std::uint8_t, update_request::kBufferSize>;
using UpdateMask = std::array<std::uint8_t, update_exchange::kPayloadSize>;

// The erase request of an erase line, unmasked.
RequestBuffer eraseRequest(const FirmwareLine& line, const RandomByteSource& random);

// The write request of a data line, unmasked (at most 16 data bytes).
RequestBuffer writeRequest(const FirmwareLine& line, const RandomByteSource& random);

// XORs the 22 payload bytes with the mask, byte by byte, marker included.
void maskPayload(RequestBuffer& request, const UpdateMask& mask);

}  // namespace ps::firmware
