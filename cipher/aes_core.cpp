#include "cipher/aes_core.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ps::cipher {
namespace {

// The context always runs CBC without padding. A single block through CBC
// with an all-zero vector is exactly the raw block transform, so one key
// schedule serves both the unchained blocks (file header) and the chained
// content of a call.
constexpr AesBlock kZeroVector{};

// libcrypto counts in int; larger buffers go through in slices of this size.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;
static_assert(kMaxSlice % kAesBlockSize == 0);
static_assert(kMaxSlice <= static_cast<std::size_t>(INT_MAX));

const EVP_CIPHER* cbcCipherFor(int keyLength) {
    switch (keyLength) {
    case kAesKeyLength128:
        return EVP_aes_128_cbc();
    case kAesKeyLength192:
        return EVP_aes_192_cbc();
    case kAesKeyLength256:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

bool expandKey(const std::uint8_t* key, int keyLength, bool encrypt, EVP_CIPHER_CTX* context) {
    const EVP_CIPHER* cipher = cbcCipherFor(keyLength);
    if (cipher == nullptr || key == nullptr || context == nullptr) {
        return false;
    }
    if (EVP_CipherInit_ex2(context, cipher, key, kZeroVector.data(), encrypt ? 1 : 0, nullptr) != 1) {
        return false;
    }
    return EVP_CIPHER_CTX_set_padding(context, 0) == 1;
}

// Restarts the chain at vector, keeping the key schedule.
bool setChain(EVP_CIPHER_CTX* context, const std::uint8_t* vector) {
    return EVP_CipherInit_ex2(context, nullptr, nullptr, vector, -1, nullptr) == 1;
}

// Runs length bytes (whole blocks) through the context as it is chained now.
bool update(EVP_CIPHER_CTX* context, const std::uint8_t* input, std::uint8_t* output, std::size_t length) {
    while (length > 0) {
        const std::size_t slice = std::min(length, kMaxSlice);
        int written = 0;
        if (EVP_CipherUpdate(context, output, &written, input, static_cast<int>(slice)) != 1 ||
            written != static_cast<int>(slice)) {
            return false;
        }
        input += slice;
        output += slice;
        length -= slice;
    }
    return true;
}

bool singleBlock(const std::uint8_t* input, std::uint8_t* output, EVP_CIPHER_CTX* context) {
    return setChain(context, kZeroVector.data()) && update(context, input, output, kAesBlockSize);
}

}  // namespace

void aes_ctx::ContextDeleter::operator()(EVP_CIPHER_CTX* context) const {
    EVP_CIPHER_CTX_free(context);  // also wipes the key schedule
}

aes_ctx::aes_ctx() : context_(EVP_CIPHER_CTX_new()) {}

bool aes_enc_key(const std::uint8_t* key, int keyLength, aes_ctx& context) {
    context.keyed_ = expandKey(key, keyLength, true, context.context_.get());
    context.encrypts_ = true;
    return context.keyed_;
}

bool aes_dec_key(const std::uint8_t* key, int keyLength, aes_ctx& context) {
    context.keyed_ = expandKey(key, keyLength, false, context.context_.get());
    context.encrypts_ = false;
    return context.keyed_;
}

bool aes_enc_blk(const std::uint8_t* input, std::uint8_t* output, aes_ctx& context) {
    return context.keyed_ && context.encrypts_ && singleBlock(input, output, context.context_.get());
}

bool aes_dec_blk(const std::uint8_t* input, std::uint8_t* output, aes_ctx& context) {
    return context.keyed_ && !context.encrypts_ && singleBlock(input, output, context.context_.get());
}

bool aes_enc_cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t length, AesBlock& chain,
                 aes_ctx& context) {
    if (!context.keyed_ || !context.encrypts_ || length % kAesBlockSize != 0) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    if (!setChain(context.context_.get(), chain.data()) || !update(context.context_.get(), input, output, length)) {
        return false;
    }
    std::memcpy(chain.data(), output + length - kAesBlockSize, kAesBlockSize);
    return true;
}

bool aes_dec_cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t length, AesBlock& chain,
                 aes_ctx& context) {
    if (!context.keyed_ || context.encrypts_ || length % kAesBlockSize != 0) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    // Taken before the update: in place, the last cipher block is overwritten.
    AesBlock lastCipherBlock;
    std::memcpy(lastCipherBlock.data(), input + length - kAesBlockSize, kAesBlockSize);
    if (!setChain(context.context_.get(), chain.data()) || !update(context.context_.get(), input, output, length)) {
        return false;
    }
    chain = lastCipherBlock;
    return true;
}

}  // namespace ps::cipher
