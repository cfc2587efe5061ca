#pragma once
// TXAes: AES (128/192/256-bit keys) with block, CBC buffer and whole-file
// operations. The firmware update uses SetKeyLen(16) and AESDecData to turn an
// encrypted *.sfw file, read into memory, into its plain text (layout:
// cipher/cipher_file_layout.h); the plain text never touches the disk.
//
// The only state is the key length in bytes, always 16, 24 or 32 (16 after
// construction). Every operation builds its key schedule afresh from "key",
// which must point to KeyLen() readable bytes; no key or schedule outlives a
// call. The caller owns every buffer, stream and path passed in. Not
// thread-safe; called on the GUI thread only.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace ps::cipher {

// Results of TXAes::AESDecFile and TXAes::AESDecData.
inline constexpr int kDecFileOk = 1;               // destination holds the L plain bytes
inline constexpr int kDecFileNotOpened = 0;        // source not opened (destination untouched)
                                                   // or destination not created (so not there)
inline constexpr int kDecFileBadHeader = -1;       // wrong key, not a cipher file, or shorter than
                                                   // 16 bytes; destination created and empty
inline constexpr int kDecFileBadSize = -2;         // size below L or not a multiple of 16;
                                                   // destination created and empty
inline constexpr int kDecFileTruncated = -3;       // ended before the last needed block; the
                                                   // destination holds the blocks before it
inline constexpr int kDecFileFailed = -4;          // the destination could not be written in full
                                                   // (or libcrypto failed); it holds what was written

// Shown through the installed error reporter (cipher/error_reporter.h) when
// SetKeyLen gets a length other than 16, 24 or 32. UTF-8.
inline constexpr const char* kKeyLengthErrorText = "密钥长度只能为16，24，32";
inline constexpr const char* kKeyLengthErrorCaption = "Error";

class TXAes {
public:
    TXAes() = default;

    // Key length in bytes: 16, 24 or 32.
    std::int32_t KeyLen() const { return keyLen_; }

    // Stores length if it is 16, 24 or 32. Otherwise reports
    // kKeyLengthErrorText under kKeyLengthErrorCaption (a modal box in the
    // GUI, stderr elsewhere) and keeps the old length.
    void SetKeyLen(std::int32_t length);

    // Decrypts the cipher file source into the plain file destination
    // (created or truncated). Streams through a fixed buffer: memory does not
    // grow with the file. Returns one of the kDecFile* codes above; the
    // destination is never deleted, cleaning up is the caller's business.
    // Data after the last needed block is ignored.
    int AESDecFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                   const std::uint8_t* key) const;

    // Decrypts a whole cipher file held in memory (`size` bytes at `source`)
    // into `plain`, with the same layout checks and results as AESDecFile:
    // kDecFileOk (plain holds the L plain bytes), kDecFileBadHeader,
    // kDecFileBadSize (also for a size of 2 GiB or more), kDecFileTruncated
    // or kDecFileFailed. On every result but kDecFileOk, plain is empty.
    // Bytes after the last needed block are ignored.
    int AESDecData(const std::uint8_t* source, std::size_t size, std::vector<std::uint8_t>& plain,
                   const std::uint8_t* key) const;

    // Encrypts `size` plain bytes at `source` into a whole cipher file in
    // `encrypted` (the layout AESEncFile writes). False, with `encrypted`
    // empty, when size is 2 GiB or more or libcrypto fails.
    bool AESEncData(const std::uint8_t* source, std::size_t size, std::vector<std::uint8_t>& encrypted,
                    const std::uint8_t* key) const;

    // Encrypts the plain file source into the cipher file destination (created
    // or truncated). The source is opened for reading and updating (so a
    // read-only source is refused), though it is only read. Returns false when
    // a file cannot be opened, the source is 2 GiB or larger, or the source
    // cannot be read or the destination written in full (the destination then
    // holds what was written); true otherwise.
    bool AESEncFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                    const std::uint8_t* key) const;

    // One 16-byte block, no chaining; input and output may be the same block.
    // Return 1 on success, 0 when libcrypto fails.
    int AESEncBlk(const std::uint8_t* input, std::uint8_t* output, const std::uint8_t* key) const;
    int AESDecBlk(const std::uint8_t* input, std::uint8_t* output, const std::uint8_t* key) const;

    // CBC over the whole buffer with the 16-byte initialVector, which is left
    // unchanged. length must be a non-zero multiple of 16, otherwise false and
    // output untouched. input and output may be the same buffer, but must not
    // overlap partly. False also when libcrypto fails (output then not to be used).
    bool AESEncBuf(const std::uint8_t* input, std::size_t length, std::uint8_t* output, const std::uint8_t* key,
                   const std::uint8_t* initialVector) const;
    bool AESDecBuf(const std::uint8_t* input, std::size_t length, std::uint8_t* output, const std::uint8_t* key,
                   const std::uint8_t* initialVector) const;

    // Size in bytes of the open stream, which is left at the position it had
    // on entry. -1 when the size cannot be found, the position not restored,
    // or the size does not fit in 31 bits.
    static std::int32_t GetFileSize(std::FILE* stream);

    // Writes 2 * count upper-case hexadecimal digits of bytes, high nibble
    // first, then a NUL, into text (2 * count + 1 chars). Returns text.
    static char* HexToStr(const std::uint8_t* bytes, char* text, std::size_t count);

    // Parses the first textLength characters of text (0-9, a-f, A-F) as a
    // number of count bytes, high nibble first; shorter text counts as if
    // prefixed with '0' digits. False, with output untouched, when textLength
    // exceeds 2 * count or a character is not a hexadecimal digit.
    static bool StrToHex(const char* text, std::size_t textLength, std::uint8_t* output, std::size_t count);

private:
    std::int32_t keyLen_ = 16;
};

}  // namespace ps::cipher
