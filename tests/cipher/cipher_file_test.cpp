// Whole-file operations: the encrypted layout byte for byte, the round trip,
// every result code of AESDecFile with the state it leaves the destination
// in (and AESDecData's same codes in memory), and the failures of AESEncFile.

#include "cipher/txaes.h"
#include "common/open_values.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ps::cipher {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes patternBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

std::size_t cipherSizeFor(std::size_t plainSize) { return 16 + (plainSize + 15) / 16 * 16; }

// A fresh directory per test, removed afterwards.
class CipherFileTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& character : name) {
            if (character == '/') character = '_';
        }
        directory = fs::temp_directory_path() / ("ps_cipher_test_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(directory);
        ASSERT_TRUE(fs::create_directories(directory));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    fs::path file(const char* name) const { return directory / name; }

    static void writeFile(const fs::path& path, const Bytes& bytes) {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(stream.good()) << path;
    }
    static Bytes readFile(const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        EXPECT_TRUE(stream.is_open()) << path;
        return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // Writes plain to a file and encrypts it into "cipher.sfw"; returns the
    // cipher bytes.
    Bytes encrypt(const Bytes& plain, const Bytes& key) {
        writeFile(file("plain.bin"), plain);
        EXPECT_TRUE(aes.AESEncFile(file("plain.bin"), file("cipher.sfw"), key.data()));
        return readFile(file("cipher.sfw"));
    }

    // AESEncData gives the bytes AESEncFile wrote.
    void expectSameEncryptionInMemory(const Bytes& plain, const Bytes& key, const Bytes& cipher) {
        Bytes encrypted = {0xAA};
        EXPECT_TRUE(aes.AESEncData(plain.data(), plain.size(), encrypted, key.data()));
        EXPECT_EQ(encrypted, cipher);
    }

    // AESDecData on the same bytes gives the same result; its plain text is
    // all of it on success and nothing otherwise (never a part).
    void expectSameInMemory(const Bytes& cipher, const Bytes& key, int expected, const Bytes& plainOnSuccess) {
        Bytes plain = {0xAA};
        EXPECT_EQ(aes.AESDecData(cipher.data(), cipher.size(), plain, key.data()), expected);
        EXPECT_EQ(plain, expected == kDecFileOk ? plainOnSuccess : Bytes{});
    }

    fs::path directory;
    TXAes aes;
};

// The layout checked from outside the file operations, with the block and
// buffer operations that the published vectors pin down: the header block
// decrypts to L (little-endian) and twelve check bytes, the content is CBC
// with the file vector over the zero-filled plain text.
class CipherFileLayoutTest : public CipherFileTest, public testing::WithParamInterface<int> {};

TEST_P(CipherFileLayoutTest, HeaderAndContentAreAsStored) {
    aes.SetKeyLen(GetParam());
    const Bytes key = patternBytes(static_cast<std::size_t>(GetParam()), 7);
    const Bytes plain = patternBytes(0x0123 + 0x10000, 8);  // L = 0x00010123, one partial block
    const Bytes cipher = encrypt(plain, key);
    ASSERT_EQ(cipher.size(), cipherSizeFor(plain.size()));

    Bytes header(16);
    ASSERT_EQ(aes.AESDecBlk(cipher.data(), header.data(), key.data()), 1);
    Bytes expectedHeader = {0x23, 0x01, 0x01, 0x00};
    expectedHeader.resize(16, open_values::kHeaderCheckByte);
    EXPECT_EQ(header, expectedHeader);

    Bytes content(cipher.size() - 16);
    ASSERT_TRUE(aes.AESDecBuf(cipher.data() + 16, content.size(), content.data(), key.data(),
                              open_values::kFileInitialVector.data()));
    Bytes expectedContent = plain;
    expectedContent.resize(content.size(), 0x00);
    EXPECT_EQ(content, expectedContent);
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, CipherFileLayoutTest, testing::Values(16, 24, 32));

// Files put together from header and content by hand: only header bytes 4
// and 5 are examined, and L alone decides how much plain text comes out.
struct HandMadeCase {
    const char* name;
    std::function<void(Bytes& header)> alterHeader;
    int expected;
    std::size_t plainBytes;  // how many bytes of the 40-byte plain text come out
};

void PrintTo(const HandMadeCase& testCase, std::ostream* stream) { *stream << testCase.name; }

const HandMadeCase kHandMadeCases[] = {
    {"AsWritten", [](Bytes&) {}, kDecFileOk, 40},
    {"Bytes6To15NotExamined", [](Bytes& header) { std::fill(header.begin() + 6, header.end(), 0x00); },
     kDecFileOk, 40},
    {"Byte4Wrong", [](Bytes& header) { header[4] ^= 0x01; }, kDecFileBadHeader, 0},
    {"Byte5Wrong", [](Bytes& header) { header[5] ^= 0x80; }, kDecFileBadHeader, 0},
    {"ShorterLengthCutsTheLastBlock", [](Bytes& header) { header[0] = 33; }, kDecFileOk, 33},
    {"LengthZero", [](Bytes& header) { header[0] = 0; }, kDecFileOk, 0},
    // A negative L is below any size: nothing to decrypt.
    {"NegativeLength", [](Bytes& header) { std::fill(header.begin(), header.begin() + 4, 0xFF); }, kDecFileOk, 0},
    {"LengthAboveTheSize", [](Bytes& header) { header[0] = 65; }, kDecFileBadSize, 0},
    {"HugeLength", [](Bytes& header) { header[3] = 0x7F; }, kDecFileBadSize, 0},
};

class HandMadeFileTest : public CipherFileTest, public testing::WithParamInterface<HandMadeCase> {};

TEST_P(HandMadeFileTest, DecryptsAsTheHeaderSays) {
    const Bytes key = patternBytes(16, 11);
    const Bytes plain = patternBytes(48, 12);
    Bytes header = {40, 0, 0, 0};
    header.resize(16, open_values::kHeaderCheckByte);
    GetParam().alterHeader(header);

    Bytes cipher(16 + plain.size());
    ASSERT_EQ(aes.AESEncBlk(header.data(), cipher.data(), key.data()), 1);
    ASSERT_TRUE(aes.AESEncBuf(plain.data(), plain.size(), cipher.data() + 16, key.data(),
                              open_values::kFileInitialVector.data()));
    writeFile(file("cipher.sfw"), cipher);

    EXPECT_EQ(aes.AESDecFile(file("cipher.sfw"), file("plain.bin"), key.data()), GetParam().expected);
    EXPECT_EQ(readFile(file("plain.bin")), Bytes(plain.begin(), plain.begin() + GetParam().plainBytes));
    expectSameInMemory(cipher, key, GetParam().expected, Bytes(plain.begin(), plain.begin() + GetParam().plainBytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, HandMadeFileTest, testing::ValuesIn(kHandMadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What AESEncFile writes, AESDecFile reads back, and the in-memory
// operations give the same bytes: sizes around the block and the
// stream-buffer boundaries, and a few drawn at random, for each key length.
class RoundTripTest : public CipherFileTest, public testing::WithParamInterface<int> {};

TEST_P(RoundTripTest, DecryptingTheEncryptedFileGivesTheSameBytes) {
    aes.SetKeyLen(GetParam());
    const Bytes key = patternBytes(static_cast<std::size_t>(GetParam()), 21);
    std::vector<std::size_t> sizes = {0,     1,     15,    16,    17,    31,     32,    33,
                                      65535, 65536, 65537, 65551, 65552, 131072, 99999, 100000};
    std::mt19937 generator(22);
    std::uniform_int_distribution<std::size_t> size(0, 100000);
    for (int draw = 0; draw < 6; ++draw) {
        sizes.push_back(size(generator));
    }
    for (const std::size_t plainSize : sizes) {
        SCOPED_TRACE(plainSize);
        const Bytes plain = patternBytes(plainSize, static_cast<std::uint32_t>(plainSize));
        const Bytes cipher = encrypt(plain, key);
        EXPECT_EQ(cipher.size(), cipherSizeFor(plainSize));
        ASSERT_EQ(aes.AESDecFile(file("cipher.sfw"), file("back.bin"), key.data()), kDecFileOk);
        EXPECT_EQ(readFile(file("back.bin")), plain);
        expectSameEncryptionInMemory(plain, key, cipher);
        expectSameInMemory(cipher, key, kDecFileOk, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, RoundTripTest, testing::Values(16, 24, 32));

// The edge cases of decryption: a plain file is encrypted, the cipher file
// altered, then decrypted into a destination that already holds other bytes.
struct DecryptCase {
    const char* name;
    std::size_t plainSize;
    std::function<void(Bytes& cipher)> alterCipher;
    bool wrongKey;
    int expected;
    std::size_t plainBytes;  // the destination then holds this prefix of the plain text
};

void PrintTo(const DecryptCase& testCase, std::ostream* stream) { *stream << testCase.name; }

const DecryptCase kDecryptCases[] = {
    {"EmptyPlainFile", 0, [](Bytes&) {}, false, kDecFileOk, 0},
    {"SeventeenBytes", 17, [](Bytes&) {}, false, kDecFileOk, 17},
    {"WrongKey", 17, [](Bytes&) {}, true, kDecFileBadHeader, 0},
    {"CutTo32", 17, [](Bytes& cipher) { cipher.resize(32); }, false, kDecFileTruncated, 16},
    {"CutTo30", 17, [](Bytes& cipher) { cipher.resize(30); }, false, kDecFileBadSize, 0},
    {"CutToTheHeader", 17, [](Bytes& cipher) { cipher.resize(16); }, false, kDecFileBadSize, 0},
    {"LengthenedTo50", 17, [](Bytes& cipher) { cipher.resize(50, 0x00); }, false, kDecFileBadSize, 0},
    {"ExtraBlocks", 17,
     [](Bytes& cipher) {
         const Bytes extra = patternBytes(64, 99);
         cipher.insert(cipher.end(), extra.begin(), extra.end());
     },
     false, kDecFileOk, 17},
    {"ShorterThan16Bytes", 17, [](Bytes& cipher) { cipher.resize(10); }, false, kDecFileBadHeader, 0},
    {"EmptySource", 17, [](Bytes& cipher) { cipher.clear(); }, false, kDecFileBadHeader, 0},
    // Beyond the stream buffer: everything but the missing last block arrives.
    {"LargeFileCutByItsLastBlock", 200000, [](Bytes& cipher) { cipher.resize(200000); }, false,
     kDecFileTruncated, 199984},
    {"LargeFileWithPartialLastBlockCut", 200001, [](Bytes& cipher) { cipher.resize(200016); }, false,
     kDecFileTruncated, 200000},
};

class DecryptCaseTest : public CipherFileTest, public testing::WithParamInterface<DecryptCase> {};

TEST_P(DecryptCaseTest, ReturnsTheCodeAndLeavesTheDestinationAsDescribed) {
    const DecryptCase& testCase = GetParam();
    const Bytes key = patternBytes(16, 31);
    const Bytes plain = patternBytes(testCase.plainSize, 32);
    Bytes cipher = encrypt(plain, key);
    testCase.alterCipher(cipher);
    writeFile(file("cipher.sfw"), cipher);
    writeFile(file("plain.out"), patternBytes(300, 33));  // replaced in every case

    Bytes decryptionKey = key;
    if (testCase.wrongKey) {
        decryptionKey[0] ^= 0x01;
    }
    EXPECT_EQ(aes.AESDecFile(file("cipher.sfw"), file("plain.out"), decryptionKey.data()), testCase.expected);
    EXPECT_EQ(readFile(file("plain.out")), Bytes(plain.begin(), plain.begin() + testCase.plainBytes));
    expectSameInMemory(cipher, decryptionKey, testCase.expected,
                       Bytes(plain.begin(), plain.begin() + testCase.plainBytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, DecryptCaseTest, testing::ValuesIn(kDecryptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither operation gets as far as the destination when the source cannot be
// opened; a destination that cannot be created is not there afterwards.
TEST_F(CipherFileTest, UnopenableFilesReturnZeroOrFalse) {
    const Bytes key(16, 0x42);
    const Bytes kept = {1, 2, 3};
    writeFile(file("kept.bin"), kept);
    writeFile(file("source.bin"), patternBytes(40, 41));
    const fs::path missing = file("missing.sfw");
    const fs::path uncreatable = directory / "no_such_folder" / "out.bin";

    EXPECT_EQ(aes.AESDecFile(missing, file("kept.bin"), key.data()), kDecFileNotOpened);
    EXPECT_EQ(readFile(file("kept.bin")), kept);
    EXPECT_EQ(aes.AESDecFile(missing, file("new.bin"), key.data()), kDecFileNotOpened);
    EXPECT_FALSE(fs::exists(file("new.bin")));

    EXPECT_TRUE(aes.AESEncFile(file("source.bin"), file("cipher.sfw"), key.data()));
    EXPECT_EQ(aes.AESDecFile(file("cipher.sfw"), uncreatable, key.data()), kDecFileNotOpened);
    EXPECT_FALSE(fs::exists(uncreatable));

    EXPECT_FALSE(aes.AESEncFile(missing, file("kept.bin"), key.data()));
    EXPECT_EQ(readFile(file("kept.bin")), kept);
    EXPECT_FALSE(aes.AESEncFile(file("source.bin"), uncreatable, key.data()));
    EXPECT_FALSE(fs::exists(uncreatable));
}

// The source is opened for updating, so a file the user may not write is
// refused even though it is only read.
TEST_F(CipherFileTest, EncryptionRefusesAReadOnlySource) {
    writeFile(file("source.bin"), patternBytes(40, 51));
    fs::permissions(file("source.bin"), fs::perms::owner_read, fs::perm_options::replace);
    // Tried, not asked: under wine run by root, access() says no and the open succeeds.
    if (std::FILE* writable = std::fopen(file("source.bin").string().c_str(), "r+b")) {
        std::fclose(writable);
        fs::permissions(file("source.bin"), fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this user may write read-only files (root)";
    }
    const Bytes key(16, 0x42);
    EXPECT_FALSE(aes.AESEncFile(file("source.bin"), file("cipher.sfw"), key.data()));
    EXPECT_FALSE(fs::exists(file("cipher.sfw")));
    // Windows removes no read-only file, so the directory could not be cleaned.
    fs::permissions(file("source.bin"), fs::perms::owner_write, fs::perm_options::add);
}

// A destination that takes no data (a full disk) is a failure, never success.
TEST_F(CipherFileTest, AFullDestinationFailsBothOperations) {
    const fs::path full = "/dev/full";
    if (!fs::exists(full)) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    const Bytes key(16, 0x42);
    for (const std::size_t plainSize : {std::size_t{17}, std::size_t{200000}}) {
        SCOPED_TRACE(plainSize);
        writeFile(file("source.bin"), patternBytes(plainSize, 61));
        EXPECT_FALSE(aes.AESEncFile(file("source.bin"), full, key.data()));
        ASSERT_TRUE(aes.AESEncFile(file("source.bin"), file("cipher.sfw"), key.data()));
        EXPECT_EQ(aes.AESDecFile(file("cipher.sfw"), full, key.data()), kDecFileFailed);
    }
}

TEST_F(CipherFileTest, GetFileSizeLeavesThePositionWhereItWas) {
    writeFile(file("hundred.bin"), patternBytes(100, 71));
    writeFile(file("empty.bin"), {});
    std::FILE* stream = std::fopen(file("hundred.bin").string().c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 37, SEEK_SET), 0);
    EXPECT_EQ(TXAes::GetFileSize(stream), 100);
    EXPECT_EQ(std::ftell(stream), 37);
    EXPECT_EQ(std::fgetc(stream), patternBytes(100, 71)[37]);
    EXPECT_EQ(std::fclose(stream), 0);

    stream = std::fopen(file("empty.bin").string().c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(TXAes::GetFileSize(stream), 0);
    EXPECT_EQ(std::fclose(stream), 0);
}

// The firmware update passes its paths as std::string.
TEST_F(CipherFileTest, TakesPathsAsStrings) {
    const Bytes key(16, 0x5C);
    const Bytes plain = patternBytes(33, 81);
    encrypt(plain, key);
    const std::string source = file("cipher.sfw").string();
    const std::string destination = file("plain.txt").string();
    EXPECT_EQ(aes.AESDecFile(source, destination, key.data()), kDecFileOk);
    EXPECT_EQ(aes.AESDecFile(source.c_str(), destination.c_str(), key.data()), kDecFileOk);
    EXPECT_EQ(readFile(file("plain.txt")), plain);
}

}  // namespace
}  // namespace ps::cipher
