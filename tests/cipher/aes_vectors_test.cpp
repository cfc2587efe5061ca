// Published AES vectors: the block operations against the block cipher
// examples (128/192/256-bit keys), the buffer operations against the CBC
// examples of the NIST modes recommendation (SP 800-38A, F.2).

#include "cipher/txaes.h"
#include "hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace ps::cipher {
namespace {

using test::bytesFromHex;

// One FIPS-197 single-block example. SetUp decodes its three hex strings, so the key's byte count
// (16, 24 or 32) picks the key length the cipher is set to, and a malformed string throws there.
struct BlockVector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// Lets gtest name a failing parameter by its name field instead of dumping the struct's raw bytes.
void PrintTo(const BlockVector& testCase, std::ostream* stream) { *stream << testCase.name; }

// FIPS-197 Appendix C.1, C.2, C.3.
const BlockVector kBlockVectors[] = {
    {"Aes128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"Aes192", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"Aes256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

class BlockVectorTest : public testing::TestWithParam<BlockVector> {
protected:
    void SetUp() override {
        key = bytesFromHex(GetParam().key);
        plain = bytesFromHex(GetParam().plain);
        cipher = bytesFromHex(GetParam().cipher);
        // The key length is set from the decoded key before any block call. The assertion stops
        // the test if KeyLen does not report that value back, so later mismatches point at the
        // block code, not the key setting.
        aes.SetKeyLen(static_cast<std::int32_t>(key.size()));
        ASSERT_EQ(aes.KeyLen(), static_cast<std::int32_t>(key.size()));
    }
    TXAes aes;
    std::vector<std::uint8_t> key, plain, cipher;
};

TEST_P(BlockVectorTest, EncryptsAndDecryptsOneBlock) {
    // One 16-byte block. The same buffer is reused for decryption, so the last check passes only
    // if AESDecBlk writes every byte of it.
    std::vector<std::uint8_t> output(16);
    // The block operations are expected to report success as exactly 1.
    EXPECT_EQ(aes.AESEncBlk(plain.data(), output.data(), key.data()), 1);
    EXPECT_EQ(output, cipher);
    EXPECT_EQ(aes.AESDecBlk(cipher.data(), output.data(), key.data()), 1);
    EXPECT_EQ(output, plain);
}

TEST_P(BlockVectorTest, WorksInPlace) {
    // Source and destination are the same buffer, so this passes only if the whole input block is
    // read before the output is written.
    std::vector<std::uint8_t> block = plain;
    ASSERT_EQ(aes.AESEncBlk(block.data(), block.data(), key.data()), 1);
    EXPECT_EQ(block, cipher);
    ASSERT_EQ(aes.AESDecBlk(block.data(), block.data(), key.data()), 1);
    EXPECT_EQ(block, plain);
}

// The name lambda gives each instance its vector's name as a suffix, e.g.
// Fips197/BlockVectorTest.WorksInPlace/Aes192.
INSTANTIATE_TEST_SUITE_P(Fips197, BlockVectorTest, testing::ValuesIn(kBlockVectors),
                         [](const auto& info) { return info.param.name; });

struct CbcVector {
    const char* name;
    const char* key;
    const char* cipher;
};

void PrintTo(const CbcVector& testCase, std::ostream* stream) { *stream << testCase.name; }

// SP 800-38A F.2.1/F.2.2 (AES-128), F.2.3/F.2.4 (AES-192), F.2.5/F.2.6
// (AES-256): the encrypt and decrypt examples share key, vector and blocks.
const char* const kCbcVector = "000102030405060708090a0b0c0d0e0f";
// Four blocks, 64 bytes. The spaces only mark block boundaries, and bytesFromHex skips them.
const char* const kCbcPlain =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51 "
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
const CbcVector kCbcVectors[] = {
    {"Aes128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2 "
     "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
    {"Aes192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a "
     "571b242012fb7ae07fa9baac3df102e0 08b0e27988598881d920a9e64f5615cd"},
    {"Aes256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d "
     "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

class CbcVectorTest : public testing::TestWithParam<CbcVector> {
protected:
    void SetUp() override {
        key = bytesFromHex(GetParam().key);
        // The vector is decoded afresh in each SetUp, so a change made by one test cannot reach
        // another.
        vector = bytesFromHex(kCbcVector);
        plain = bytesFromHex(kCbcPlain);
        cipher = bytesFromHex(GetParam().cipher);
        aes.SetKeyLen(static_cast<std::int32_t>(key.size()));
        ASSERT_EQ(aes.KeyLen(), static_cast<std::int32_t>(key.size()));
    }
    TXAes aes;
    std::vector<std::uint8_t> key, vector, plain, cipher;
};

TEST_P(CbcVectorTest, EncryptsAndDecryptsAndLeavesTheVector) {
    // This copy lets the test show that neither buffer call writes back into the vector it is
    // given.
    const std::vector<std::uint8_t> vectorBefore = vector;
    std::vector<std::uint8_t> output(plain.size());
    ASSERT_TRUE(aes.AESEncBuf(plain.data(), plain.size(), output.data(), key.data(), vector.data()));
    EXPECT_EQ(output, cipher);
    // Decryption starts from the same vector pointer, which still holds the starting value only
    // because encryption left it unchanged.
    ASSERT_TRUE(aes.AESDecBuf(cipher.data(), cipher.size(), output.data(), key.data(), vector.data()));
    EXPECT_EQ(output, plain);
    EXPECT_EQ(vector, vectorBefore);
}

TEST_P(CbcVectorTest, WorksInPlace) {
    std::vector<std::uint8_t> buffer = plain;
    // In place, each CBC decryption step needs the previous cipher block after that block's bytes
    // have been overwritten. So the second call passes only if that block is still available.
    ASSERT_TRUE(aes.AESEncBuf(buffer.data(), buffer.size(), buffer.data(), key.data(), vector.data()));
    EXPECT_EQ(buffer, cipher);
    ASSERT_TRUE(aes.AESDecBuf(buffer.data(), buffer.size(), buffer.data(), key.data(), vector.data()));
    EXPECT_EQ(buffer, plain);
}

// A call starts its chain afresh from the caller's vector: the second half
// alone, chained from the first half's last cipher block, gives the second
// half of the example.
TEST_P(CbcVectorTest, ChainsFromTheGivenVector) {
    std::vector<std::uint8_t> output(32);
    // Bytes 16 to 31 are the second cipher block. Used as the starting vector, they make blocks
    // three and four (bytes 32 to 63) come out as in the full chained example.
    const std::uint8_t* chain = cipher.data() + 16;
    ASSERT_TRUE(aes.AESEncBuf(plain.data() + 32, 32, output.data(), key.data(), chain));
    EXPECT_EQ(output, std::vector<std::uint8_t>(cipher.begin() + 32, cipher.end()));
    ASSERT_TRUE(aes.AESDecBuf(cipher.data() + 32, 32, output.data(), key.data(), chain));
    EXPECT_EQ(output, std::vector<std::uint8_t>(plain.begin() + 32, plain.end()));
}

INSTANTIATE_TEST_SUITE_P(Sp80038a, CbcVectorTest, testing::ValuesIn(kCbcVectors),
                         [](const auto& info) { return info.param.name; });

// Lengths that are not a non-zero multiple of 16 are refused before anything
// is written.
TEST(BufferLengthTest, RefusesPartialAndEmptyBuffersUntouched) {
    // SetKeyLen is never called here, so the refusal must follow from the length alone.
    TXAes aes;
    const std::vector<std::uint8_t> key(16, 0x11);
    const std::vector<std::uint8_t> vector(16, 0x22);
    const std::vector<std::uint8_t> input(48, 0x33);
    // 0 is empty. 1, 15, 20 and 47 fall between multiples of 16, and 47 is one byte short of the
    // 48-byte input.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{20},
                                     std::size_t{47}}) {
        SCOPED_TRACE(length);
        // Output starts as 0xEE in every byte, so any byte a refused call writes, even part of a
        // block, shows up in the comparison.
        std::vector<std::uint8_t> output(48, 0xEE);
        EXPECT_FALSE(aes.AESEncBuf(input.data(), length, output.data(), key.data(), vector.data()));
        EXPECT_FALSE(aes.AESDecBuf(input.data(), length, output.data(), key.data(), vector.data()));
        // Checked after both calls, so a write by either of them fails it.
        EXPECT_EQ(output, std::vector<std::uint8_t>(48, 0xEE));
    }
}

}  // namespace
}  // namespace ps::cipher
