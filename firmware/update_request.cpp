/*
 * Builds the unmasked erase and write requests for the boot loader in a 64-byte buffer pre-filled
 * with 0xFF, and XORs a finished request's payload with the update mask. Each builder sets the
 * marker, copies the line's bytes, then fills the payload's unused tail with bytes from the random
 * source.
 */
#include "firmware/update_request.h"

#include <algorithm>

namespace ps::firmware {

using namespace update_request;

RequestBuffer eraseRequest(const FirmwareLine& line, const RandomByteSource& random) {
    RequestBuffer request;
    request.fill(kFill);
    request[kMarker] = kEraseMarker;
    std::copy(line.eraseArguments.begin(), line.eraseArguments.end(), request.begin() + kEraseArguments);
    // Only bytes 3 to 21 get random values; bytes 22 to 63 keep the 0xFF fill.
    for (std::size_t index = kEraseRandomFrom; index < update_exchange::kPayloadSize; ++index) {
        request[index] = random();
    }
    return request;
}

RequestBuffer writeRequest(const FirmwareLine& line, const RandomByteSource& random) {
    RequestBuffer request;
    request.fill(kFill);
    request[kMarker] = kWriteMarker;
    // Clamping to the space after the marker keeps an oversized record from writing past the
    // 64-byte buffer.
    const std::size_t recordCount = std::min(line.recordBytes.size(), kBufferSize - kRecordBytes);
    std::copy_n(line.recordBytes.begin(), recordCount, request.begin() + kRecordBytes);
    // Random bytes start at the checksum's place and overwrite a copied checksum: with 4 data
    // bytes that is 1 + 4 + 4 = 9, so bytes 9 to 21 are random.
    for (std::size_t index = checksumPosition(line.dataLength()); index < update_exchange::kPayloadSize; ++index) {
        request[index] = random();
    }
    return request;
}

void maskPayload(RequestBuffer& request, const UpdateMask& mask) {
    // Only the 22 payload bytes are masked; bytes 22 to 63 stay 0xFF.
    for (std::size_t index = 0; index < mask.size(); ++index) {
        request[index] ^= mask[index];
    }
}

}  // namespace ps::firmware
