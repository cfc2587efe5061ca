#pragma once
// The AES core: key expansion and the block transform for 128-, 192- and
// 256-bit keys, taken from the system's cryptography library: OpenSSL's
// libcrypto on Linux (aes_core_openssl.cpp), CNG's bcrypt on Windows
// (aes_core_cng.cpp). Both are constant-time and use the processor's AES
// instructions where present. This header names neither.
//
// A context is keyed once per operation and then used for any number of
// blocks; nothing here keeps a key beyond the context's life. Every routine
// returns false when the library refuses; the output is then not to be used
// and the caller must treat the whole operation as failed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ps::cipher {

inline constexpr std::size_t kAesBlockSize = 16;
using AesBlock = std::array<std::uint8_t, kAesBlockSize>;

// Key lengths in bytes that the core accepts.
inline constexpr int kAesKeyLength128 = 16;
inline constexpr int kAesKeyLength192 = 24;
inline constexpr int kAesKeyLength256 = 32;

// The library's key object, defined by the backend.
struct AesBackendContext;

// Key schedule of one direction (encryption or decryption). Owns the
// library's key object; move-only. Lives on the stack of one operation.
class aes_ctx {
public:
    aes_ctx();
    aes_ctx(aes_ctx&&) noexcept = default;
    aes_ctx& operator=(aes_ctx&&) noexcept = default;
    aes_ctx(const aes_ctx&) = delete;
    aes_ctx& operator=(const aes_ctx&) = delete;
    ~aes_ctx() = default;

private:
    struct ContextDeleter {
        void operator()(AesBackendContext* context) const;
    };

    friend bool aes_enc_key(const std::uint8_t*, int, aes_ctx&);
    friend bool aes_dec_key(const std::uint8_t*, int, aes_ctx&);
    friend bool aes_enc_blk(const std::uint8_t*, std::uint8_t*, aes_ctx&);
    friend bool aes_dec_blk(const std::uint8_t*, std::uint8_t*, aes_ctx&);
    friend bool aes_enc_cbc(const std::uint8_t*, std::uint8_t*, std::size_t, AesBlock&, aes_ctx&);
    friend bool aes_dec_cbc(const std::uint8_t*, std::uint8_t*, std::size_t, AesBlock&, aes_ctx&);

    std::unique_ptr<AesBackendContext, ContextDeleter> context_;  // null when the library had no memory
    bool keyed_ = false;     // a key schedule was built successfully
    bool encrypts_ = false;  // ... for encryption (else decryption)
};

// Expand keyLength bytes of key (16, 24 or 32) into an encryption or a
// decryption schedule. Reads exactly keyLength bytes. False for any other
// length or when the library fails.
bool aes_enc_key(const std::uint8_t* key, int keyLength, aes_ctx& context);
bool aes_dec_key(const std::uint8_t* key, int keyLength, aes_ctx& context);

// One 16-byte block, no chaining. The context must be keyed for the matching
// direction. input and output may be the same block (not partly overlapping).
bool aes_enc_blk(const std::uint8_t* input, std::uint8_t* output, aes_ctx& context);
bool aes_dec_blk(const std::uint8_t* input, std::uint8_t* output, aes_ctx& context);

// CBC over length bytes (a multiple of 16, may be 0), starting from chain and
// leaving in chain the last cipher block, so that consecutive calls continue
// one stream. input and output may be the same buffer (not partly
// overlapping).
bool aes_enc_cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t length, AesBlock& chain,
                 aes_ctx& context);
bool aes_dec_cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t length, AesBlock& chain,
                 aes_ctx& context);

}  // namespace ps::cipher
