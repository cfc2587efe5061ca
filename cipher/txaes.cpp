#include "cipher/txaes.h"

#include "cipher/aes_core.h"
#include "cipher/cipher_file_layout.h"
#include "cipher/error_reporter.h"
#include "cipher/stdio_file.h"
#include "common/hex_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace ps::cipher {
namespace {

namespace layout = file_layout;

// The file operations move this much per stdio call. A multiple of the block
// size, so only the very last slice of a file can end in a partial block.
// Results and partial destinations are those of moving one block at a time.
constexpr std::size_t kStreamChunk = 64 * 1024;
static_assert(kStreamChunk % kAesBlockSize == 0);

bool isKeyLength(std::int32_t length) {
    return length == kAesKeyLength128 || length == kAesKeyLength192 || length == kAesKeyLength256;
}

AesBlock toBlock(const std::uint8_t* bytes) {
    AesBlock block;
    std::memcpy(block.data(), bytes, kAesBlockSize);
    return block;
}

#ifdef _WIN32
using FileOffset = long long;
FileOffset tell(std::FILE* stream) { return _ftelli64(stream); }
int seek(std::FILE* stream, FileOffset offset, int origin) { return _fseeki64(stream, offset, origin); }
#else
using FileOffset = off_t;
FileOffset tell(std::FILE* stream) { return ftello(stream); }
int seek(std::FILE* stream, FileOffset offset, int origin) { return fseeko(stream, offset, origin); }
#endif


}  // namespace

void TXAes::SetKeyLen(std::int32_t length) {
    if (!isKeyLength(length)) {
        reportError(kKeyLengthErrorText, kKeyLengthErrorCaption);
        return;
    }
    keyLen_ = length;
}

int TXAes::AESDecFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const std::uint8_t* key) const {
    StdioFile sourceFile(source, "rb");
    if (!sourceFile.isOpen()) {
        return kDecFileNotOpened;
    }
    StdioFile destinationFile(destination, "w+b");
    if (!destinationFile.isOpen()) {
        return kDecFileNotOpened;
    }
    aes_ctx context;
    if (!aes_dec_key(key, keyLen_, context)) {
        return kDecFileFailed;
    }

    // A source shorter than the header cannot carry the check bytes.
    AesBlock header{};
    if (std::fread(header.data(), 1, header.size(), sourceFile.get()) != header.size()) {
        return kDecFileBadHeader;
    }
    if (!aes_dec_blk(header.data(), header.data(), context)) {
        return kDecFileFailed;
    }
    if (!layout::headerChecks(header)) {
        return kDecFileBadHeader;
    }
    // Signed on purpose: a size that cannot be found (-1) is never a multiple
    // of 16, so it ends here too.
    const std::int32_t plainLength = layout::headerLength(header);
    const std::int32_t sourceSize = GetFileSize(sourceFile.get());
    if (sourceSize < plainLength || sourceSize % static_cast<std::int32_t>(kAesBlockSize) != 0) {
        return kDecFileBadSize;
    }

    AesBlock chain = layout::kInitialVector;
    const auto buffer = std::make_unique<std::uint8_t[]>(kStreamChunk);
    std::int64_t remaining = plainLength;
    while (remaining > 0) {
        const auto neededBytes = static_cast<std::size_t>(
            (remaining + static_cast<std::int64_t>(kAesBlockSize) - 1) / static_cast<std::int64_t>(kAesBlockSize) *
            static_cast<std::int64_t>(kAesBlockSize));
        const std::size_t wanted = std::min(kStreamChunk, neededBytes);
        const std::size_t got = std::fread(buffer.get(), 1, wanted, sourceFile.get());
        // Only whole blocks count; a partial one is the missing block.
        const std::size_t wholeBytes = got / kAesBlockSize * kAesBlockSize;
        if (wholeBytes > 0) {
            if (!aes_dec_cbc(buffer.get(), buffer.get(), wholeBytes, chain, context)) {
                return kDecFileFailed;
            }
            const auto toWrite = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(wholeBytes), remaining));
            if (std::fwrite(buffer.get(), 1, toWrite, destinationFile.get()) != toWrite) {
                return kDecFileFailed;
            }
            remaining -= static_cast<std::int64_t>(wholeBytes);
        }
        if (got < wanted) {
            // The blocks before the missing one must really be on disk.
            return destinationFile.close() ? kDecFileTruncated : kDecFileFailed;
        }
    }
    if (!destinationFile.close()) {
        return kDecFileFailed;
    }
    // Only read from: a failing close of the source loses nothing.
    static_cast<void>(sourceFile.close());
    return kDecFileOk;
}

int TXAes::AESDecData(const std::uint8_t* source, std::size_t size, std::vector<std::uint8_t>& plain,
                      const std::uint8_t* key) const {
    plain.clear();
    aes_ctx context;
    if (!aes_dec_key(key, keyLen_, context)) {
        return kDecFileFailed;
    }
    if (size < layout::kHeaderSize) {
        return kDecFileBadHeader;
    }
    AesBlock header = toBlock(source + layout::kHeaderOffset);
    if (!aes_dec_blk(header.data(), header.data(), context)) {
        return kDecFileFailed;
    }
    if (!layout::headerChecks(header)) {
        return kDecFileBadHeader;
    }
    // The same rule as for a file: sizes that do not fit in 31 bits count as
    // unknown, and an unknown size is never right.
    const std::int32_t plainLength = layout::headerLength(header);
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        static_cast<std::int64_t>(size) < plainLength || size % kAesBlockSize != 0) {
        return kDecFileBadSize;
    }
    // A negative length in a forged header asks for nothing, as in AESDecFile.
    const std::int64_t needed = layout::cipherFileSize(std::max<std::int32_t>(plainLength, 0));
    if (static_cast<std::int64_t>(size) < needed) {
        return kDecFileTruncated;
    }
    const auto contentSize = static_cast<std::size_t>(needed) - layout::kContentOffset;
    plain.resize(contentSize);
    AesBlock chain = layout::kInitialVector;
    if (contentSize > 0 &&
        !aes_dec_cbc(source + layout::kContentOffset, plain.data(), contentSize, chain, context)) {
        plain.clear();
        return kDecFileFailed;
    }
    plain.resize(static_cast<std::size_t>(std::max<std::int32_t>(plainLength, 0)));
    return kDecFileOk;
}

bool TXAes::AESEncData(const std::uint8_t* source, std::size_t size, std::vector<std::uint8_t>& encrypted,
                       const std::uint8_t* key) const {
    encrypted.clear();
    // The header stores L in 31 bits.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    aes_ctx context;
    if (!aes_enc_key(key, keyLen_, context)) {
        return false;
    }
    const auto plainLength = static_cast<std::int32_t>(size);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(layout::cipherFileSize(plainLength)), 0);
    AesBlock header = layout::makeHeader(plainLength);
    std::copy_n(source, size, file.begin() + static_cast<std::ptrdiff_t>(layout::kContentOffset));
    AesBlock chain = layout::kInitialVector;
    std::uint8_t* content = file.data() + layout::kContentOffset;
    if (!aes_enc_blk(header.data(), file.data() + layout::kHeaderOffset, context) ||
        !aes_enc_cbc(content, content, file.size() - layout::kContentOffset, chain, context)) {
        return false;
    }
    encrypted = std::move(file);
    return true;
}

bool TXAes::AESEncFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::uint8_t* key) const {
    // "r+b" although only read: a read-only source is refused.
    StdioFile sourceFile(source, "r+b");
    if (!sourceFile.isOpen()) {
        return false;
    }
    StdioFile destinationFile(destination, "w+b");
    if (!destinationFile.isOpen()) {
        return false;
    }
    aes_ctx context;
    if (!aes_enc_key(key, keyLen_, context)) {
        return false;
    }
    // The header stores L in 31 bits; a larger source cannot be described.
    const std::int32_t plainLength = GetFileSize(sourceFile.get());
    if (plainLength < 0) {
        return false;
    }
    AesBlock header = layout::makeHeader(plainLength);
    if (!aes_enc_blk(header.data(), header.data(), context) ||
        std::fwrite(header.data(), 1, header.size(), destinationFile.get()) != header.size()) {
        return false;
    }

    AesBlock chain = layout::kInitialVector;
    const auto buffer = std::make_unique<std::uint8_t[]>(kStreamChunk);
    auto remaining = static_cast<std::size_t>(plainLength);
    while (remaining > 0) {
        const std::size_t wanted = std::min(kStreamChunk, remaining);
        // A source that shrank or failed to read would otherwise be encrypted
        // as stale bytes and reported as done.
        if (std::fread(buffer.get(), 1, wanted, sourceFile.get()) != wanted) {
            return false;
        }
        const std::size_t padded = (wanted + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize;
        std::memset(buffer.get() + wanted, 0, padded - wanted);
        if (!aes_enc_cbc(buffer.get(), buffer.get(), padded, chain, context) ||
            std::fwrite(buffer.get(), 1, padded, destinationFile.get()) != padded) {
            return false;
        }
        remaining -= wanted;
    }
    if (!destinationFile.close()) {
        return false;
    }
    // Only read from: a failing close of the source loses nothing.
    static_cast<void>(sourceFile.close());
    return true;
}

int TXAes::AESEncBlk(const std::uint8_t* input, std::uint8_t* output, const std::uint8_t* key) const {
    aes_ctx context;
    return aes_enc_key(key, keyLen_, context) && aes_enc_blk(input, output, context) ? 1 : 0;
}

int TXAes::AESDecBlk(const std::uint8_t* input, std::uint8_t* output, const std::uint8_t* key) const {
    aes_ctx context;
    return aes_dec_key(key, keyLen_, context) && aes_dec_blk(input, output, context) ? 1 : 0;
}

bool TXAes::AESEncBuf(const std::uint8_t* input, std::size_t length, std::uint8_t* output, const std::uint8_t* key,
                      const std::uint8_t* initialVector) const {
    if (length == 0 || length % kAesBlockSize != 0) {
        return false;
    }
    aes_ctx context;
    AesBlock chain = toBlock(initialVector);
    return aes_enc_key(key, keyLen_, context) && aes_enc_cbc(input, output, length, chain, context);
}

bool TXAes::AESDecBuf(const std::uint8_t* input, std::size_t length, std::uint8_t* output, const std::uint8_t* key,
                      const std::uint8_t* initialVector) const {
    if (length == 0 || length % kAesBlockSize != 0) {
        return false;
    }
    aes_ctx context;
    AesBlock chain = toBlock(initialVector);
    return aes_dec_key(key, keyLen_, context) && aes_dec_cbc(input, output, length, chain, context);
}

std::int32_t TXAes::GetFileSize(std::FILE* stream) {
    const FileOffset entry = tell(stream);
    if (entry < 0 || seek(stream, 0, SEEK_END) != 0) {
        return -1;
    }
    const FileOffset end = tell(stream);
    const bool restored = seek(stream, entry, SEEK_SET) == 0;
    if (end < 0 || !restored || end > std::numeric_limits<std::int32_t>::max()) {
        return -1;
    }
    return static_cast<std::int32_t>(end);
}

char* TXAes::HexToStr(const std::uint8_t* bytes, char* text, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        text[2 * index] = hex::upperDigit(bytes[index] >> 4);
        text[2 * index + 1] = hex::upperDigit(bytes[index]);
    }
    text[2 * count] = '\0';
    return text;
}

bool TXAes::StrToHex(const char* text, std::size_t textLength, std::uint8_t* output, std::size_t count) {
    // Written as ceil(textLength / 2) > count so that 2 * count cannot overflow.
    if (textLength / 2 + textLength % 2 > count) {
        return false;
    }
    for (std::size_t index = 0; index < textLength; ++index) {
        if (hex::digitValue(text[index]) < 0) {
            return false;
        }
    }
    // Short text reads as if prefixed with '0' digits.
    const std::size_t leadingZeros = 2 * count - textLength;
    const auto digitAt = [&](std::size_t position) {
        return position < leadingZeros ? 0 : hex::digitValue(text[position - leadingZeros]);
    };
    for (std::size_t index = 0; index < count; ++index) {
        output[index] = static_cast<std::uint8_t>(digitAt(2 * index) << 4 | digitAt(2 * index + 1));
    }
    return true;
}

}  // namespace ps::cipher
