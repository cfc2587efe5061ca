#pragma once
// Layout of an encrypted file (*.sfw), written by TXAes::AESEncFile and read
// by TXAes::AESDecFile. L is the length of the plain file in bytes.
//
//   offset 0, 16 bytes   header block: the plain header below, encrypted as
//                        one AES block with the key, no chaining
//   offset 16            the plain file in CBC mode with kFileInitialVector,
//                        16 * ceil(L / 16) bytes; the last partial block is
//                        filled with zero bytes before encryption
//
// Plain header: bytes 0-3 L (signed 32-bit, little-endian), bytes 4-15 the
// header check byte twelve times. Decryption examines only bytes 4 and 5.
// The padding is not marked: the stored L alone says how much of the last
// block is real.

#include "cipher/aes_core.h"
#include "common/open_values.h"

#include <cstddef>
#include <cstdint>

namespace ps::cipher::file_layout {

inline constexpr std::size_t kHeaderOffset = 0;
inline constexpr std::size_t kHeaderSize = kAesBlockSize;
inline constexpr std::size_t kContentOffset = kHeaderOffset + kHeaderSize;

// Fields of the plain header.
inline constexpr std::size_t kLengthOffset = 0;
inline constexpr std::size_t kLengthSize = 4;
inline constexpr std::size_t kCheckOffset = kLengthOffset + kLengthSize;
inline constexpr std::size_t kCheckCount = 12;
inline constexpr std::size_t kCheckedCount = 2;  // bytes 4 and 5 decide
static_assert(kCheckOffset + kCheckCount == kHeaderSize);
static_assert(kCheckedCount <= kCheckCount);

inline constexpr std::uint8_t kCheckByte = open_values::kHeaderCheckByte;
inline constexpr const AesBlock& kInitialVector = open_values::kFileInitialVector;
static_assert(sizeof(open_values::kFileInitialVector) == kAesBlockSize);

// Size of the encrypted file for a plain file of plainLength bytes (>= 0).
constexpr std::int64_t cipherFileSize(std::int64_t plainLength) {
    constexpr auto block = static_cast<std::int64_t>(kAesBlockSize);
    return static_cast<std::int64_t>(kHeaderSize) + (plainLength + block - 1) / block * block;
}
static_assert(cipherFileSize(0) == 16 && cipherFileSize(17) == 48 && cipherFileSize(32) == 48);

// Plain header for a plain file of plainLength bytes.
constexpr AesBlock makeHeader(std::int32_t plainLength) {
    AesBlock header{};
    const auto length = static_cast<std::uint32_t>(plainLength);
    for (std::size_t index = 0; index < kLengthSize; ++index) {
        header[kLengthOffset + index] = static_cast<std::uint8_t>(length >> (8 * index));
    }
    for (std::size_t index = 0; index < kCheckCount; ++index) {
        header[kCheckOffset + index] = kCheckByte;
    }
    return header;
}

// Whether a decrypted header carries the check bytes that decryption examines.
constexpr bool headerChecks(const AesBlock& header) {
    for (std::size_t index = 0; index < kCheckedCount; ++index) {
        if (header[kCheckOffset + index] != kCheckByte) {
            return false;
        }
    }
    return true;
}

// L as stored in a decrypted header; may be negative in a forged header.
constexpr std::int32_t headerLength(const AesBlock& header) {
    std::uint32_t length = 0;
    for (std::size_t index = 0; index < kLengthSize; ++index) {
        length |= static_cast<std::uint32_t>(header[kLengthOffset + index]) << (8 * index);
    }
    return static_cast<std::int32_t>(length);
}
static_assert(headerLength(makeHeader(0x12345678)) == 0x12345678);
static_assert(headerLength(makeHeader(-5)) == -5);
static_assert(headerChecks(makeHeader(17)));

}  // namespace ps::cipher::file_layout
