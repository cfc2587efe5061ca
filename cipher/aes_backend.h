#pragma once
// What a cryptography library provides to the AES core (aes_core.cpp): a key
// object and CBC over whole blocks. One implementation per library:
// aes_core_openssl.cpp (libcrypto), aes_core_cng.cpp (Windows' bcrypt).
// Internal to the cipher library.

#include <cstddef>
#include <cstdint>

namespace ps::cipher {

struct AesBackendContext;

namespace backend {

// The longest buffer one cbc() call takes (both libraries count in 32 bits).
inline constexpr std::size_t kMaxLength = std::size_t{1} << 30;

// A fresh key object without a key; null when out of memory.
AesBackendContext* newContext();
// Wipes and frees; null is allowed.
void freeContext(AesBackendContext* context);
// Builds the schedule of one direction from keyLength bytes (16, 24 or 32;
// others are refused). context is not null.
bool setKey(AesBackendContext& context, const std::uint8_t* key, int keyLength, bool encrypt);
// CBC in the keyed direction over length bytes (a positive multiple of 16, at
// most kMaxLength), starting from the 16-byte vector. input and output may be the same buffer.
bool cbc(AesBackendContext& context, const std::uint8_t* vector, const std::uint8_t* input, std::uint8_t* output,
         std::size_t length);

}  // namespace backend
}  // namespace ps::cipher
