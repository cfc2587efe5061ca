// The AES core's library on Linux and other Unix systems: OpenSSL's libcrypto.
#include <openssl/evp.h>

#include <climits>

#include "cipher/aes_backend.h"
#include "cipher/aes_core.h"

namespace ps::cipher {

// The context always runs CBC without padding.
struct AesBackendContext {
    EVP_CIPHER_CTX* cipher = nullptr;
};

namespace backend {
namespace {

static_assert(kMaxLength <= static_cast<std::size_t>(INT_MAX));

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

}  // namespace

AesBackendContext* newContext() {
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    return cipher != nullptr ? new AesBackendContext{cipher} : nullptr;
}

void freeContext(AesBackendContext* context) {
    if (context != nullptr) {
        EVP_CIPHER_CTX_free(context->cipher);  // also wipes the key schedule
        delete context;
    }
}

bool setKey(AesBackendContext& context, const std::uint8_t* key, int keyLength, bool encrypt) {
    const EVP_CIPHER* cipher = cbcCipherFor(keyLength);
    if (cipher == nullptr) {
        return false;
    }
    const AesBlock zeroVector{};
    if (EVP_CipherInit_ex2(context.cipher, cipher, key, zeroVector.data(), encrypt ? 1 : 0, nullptr) != 1) {
        return false;
    }
    return EVP_CIPHER_CTX_set_padding(context.cipher, 0) == 1;
}

bool cbc(AesBackendContext& context, const std::uint8_t* vector, const std::uint8_t* input, std::uint8_t* output,
         std::size_t length) {
    // Restart the chain at vector, keeping the key schedule.
    if (EVP_CipherInit_ex2(context.cipher, nullptr, nullptr, vector, -1, nullptr) != 1) {
        return false;
    }
    int written = 0;
    return EVP_CipherUpdate(context.cipher, output, &written, input, static_cast<int>(length)) == 1 &&
           written == static_cast<int>(length);
}

}  // namespace backend
}  // namespace ps::cipher
