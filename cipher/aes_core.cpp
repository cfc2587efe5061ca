#include "cipher/aes_core.h"

#include <algorithm>
#include <cstring>

#include "cipher/aes_backend.h"

namespace ps::cipher {
namespace {

// A single block through CBC with an all-zero vector is exactly the raw block
// transform, so one key schedule serves both the unchained blocks (file
// header) and the chained content of a call.
constexpr AesBlock kZeroVector{};

bool expandKey(const std::uint8_t* key, int keyLength, bool encrypt, AesBackendContext* context) {
    return key != nullptr && context != nullptr && backend::setKey(*context, key, keyLength, encrypt);
}

// CBC over whole blocks in slices the library accepts, leaving in chain the
// last cipher block.
bool chainedCbc(AesBackendContext& context, bool encrypt, const std::uint8_t* input, std::uint8_t* output,
                std::size_t length, AesBlock& chain) {
    if (length % kAesBlockSize != 0) {
        return false;
    }
    while (length > 0) {
        const std::size_t slice = std::min(length, backend::kMaxLength);
        // Decrypting, the last cipher block is taken before the transform:
        // in place, it is overwritten.
        AesBlock lastCipherBlock;
        if (!encrypt) {
            std::memcpy(lastCipherBlock.data(), input + slice - kAesBlockSize, kAesBlockSize);
        }
        if (!backend::cbc(context, chain.data(), input, output, slice)) {
            return false;
        }
        if (encrypt) {
            std::memcpy(lastCipherBlock.data(), output + slice - kAesBlockSize, kAesBlockSize);
        }
        chain = lastCipherBlock;
        input += slice;
        output += slice;
        length -= slice;
    }
    return true;
}

}  // namespace

void aes_ctx::ContextDeleter::operator()(AesBackendContext* context) const {
    backend::freeContext(context);  // also wipes the key schedule
}

aes_ctx::aes_ctx() : context_(backend::newContext()) {}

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
    return context.keyed_ && context.encrypts_ &&
           backend::cbc(*context.context_, kZeroVector.data(), input, output, kAesBlockSize);
}

bool aes_dec_blk(const std::uint8_t* input, std::uint8_t* output, aes_ctx& context) {
    return context.keyed_ && !context.encrypts_ &&
           backend::cbc(*context.context_, kZeroVector.data(), input, output, kAesBlockSize);
}

bool aes_enc_cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t length, AesBlock& chain,
                 aes_ctx& context) {
    return context.keyed_ && context.encrypts_ && chainedCbc(*context.context_, true, input, output, length, chain);
}

bool aes_dec_cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t length, AesBlock& chain,
                 aes_ctx& context) {
    return context.keyed_ && !context.encrypts_ && chainedCbc(*context.context_, false, input, output, length, chain);
}

}  // namespace ps::cipher
