// The AES core's library on Windows: Cryptography API: Next Generation
// (bcrypt.dll), part of every Windows since Vista.
#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <cstring>
#include <new>

#include "cipher/aes_backend.h"
#include "cipher/aes_core.h"

namespace ps::cipher {

struct AesBackendContext {
    BCRYPT_KEY_HANDLE key = nullptr;
    bool encrypt = true;
};

namespace backend {
namespace {

// The AES provider in CBC mode, opened once for the process (opening is the
// expensive step; the handle is shareable between threads). Null when the
// system refuses.
BCRYPT_ALG_HANDLE cbcProvider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
            return BCRYPT_ALG_HANDLE{nullptr};
        }
        auto* mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC));
        if (!BCRYPT_SUCCESS(BCryptSetProperty(handle, BCRYPT_CHAINING_MODE, mode, sizeof(BCRYPT_CHAIN_MODE_CBC), 0))) {
            BCryptCloseAlgorithmProvider(handle, 0);
            return BCRYPT_ALG_HANDLE{nullptr};
        }
        return handle;
    }();
    return provider;
}

void destroyKey(AesBackendContext& context) {
    if (context.key != nullptr) {
        BCryptDestroyKey(context.key);  // the system wipes the key object
        context.key = nullptr;
    }
}

}  // namespace

AesBackendContext* newContext() {
    return new (std::nothrow) AesBackendContext{};
}

void freeContext(AesBackendContext* context) {
    if (context != nullptr) {
        destroyKey(*context);
        delete context;
    }
}

bool setKey(AesBackendContext& context, const std::uint8_t* key, int keyLength, bool encrypt) {
    destroyKey(context);
    if (keyLength != kAesKeyLength128 && keyLength != kAesKeyLength192 && keyLength != kAesKeyLength256) {
        return false;
    }
    const BCRYPT_ALG_HANDLE provider = cbcProvider();
    if (provider == nullptr) {
        return false;
    }
    // A null key object buffer lets the system allocate it (Windows 7 and later).
    if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(provider, &context.key, nullptr, 0, const_cast<PUCHAR>(key),
                                                   static_cast<ULONG>(keyLength), 0))) {
        context.key = nullptr;
        return false;
    }
    context.encrypt = encrypt;
    return true;
}

bool cbc(AesBackendContext& context, const std::uint8_t* vector, const std::uint8_t* input, std::uint8_t* output,
         std::size_t length) {
    if (context.key == nullptr) {
        return false;
    }
    // bcrypt advances the vector it is given; the caller's stays as it was.
    AesBlock chain;
    std::memcpy(chain.data(), vector, kAesBlockSize);
    const auto size = static_cast<ULONG>(length);
    auto* in = const_cast<PUCHAR>(input);
    ULONG written = 0;
    const NTSTATUS status =
        context.encrypt
            ? BCryptEncrypt(context.key, in, size, nullptr, chain.data(), kAesBlockSize, output, size, &written, 0)
            : BCryptDecrypt(context.key, in, size, nullptr, chain.data(), kAesBlockSize, output, size, &written, 0);
    return BCRYPT_SUCCESS(status) && written == size;
}

}  // namespace backend
}  // namespace ps::cipher
