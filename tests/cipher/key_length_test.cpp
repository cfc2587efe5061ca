// Key length: the invariant 16/24/32, the error shown for anything else, and
// that the block operations read exactly KeyLen bytes of the key.

#include "cipher/error_reporter.h"
#include "cipher/txaes.h"
#include "hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ps::cipher {
namespace {

using test::bytesFromHex;

struct Report {
    std::string text;
    std::string caption;
};

// Records what SetKeyLen shows instead of printing it; restores the previous
// reporter afterwards.
class KeyLengthTest : public testing::Test {
protected:
    void SetUp() override {
        previous = setErrorReporter([this](std::string_view text, std::string_view caption) {
            reports.push_back({std::string(text), std::string(caption)});
        });
    }
    void TearDown() override { setErrorReporter(std::move(previous)); }

    ErrorReporter previous;
    std::vector<Report> reports;
    TXAes aes;
};

TEST_F(KeyLengthTest, StartsAt16AndAcceptsTheThreeAesLengths) {
    EXPECT_EQ(aes.KeyLen(), 16);
    for (const std::int32_t length : {24, 32, 16}) {
        aes.SetKeyLen(length);
        EXPECT_EQ(aes.KeyLen(), length);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyLengthTest, OtherLengthsShowTheErrorAndKeepTheOldLength) {
    aes.SetKeyLen(32);
    for (const std::int32_t length : {20, 0, -16, 15, 17, 64}) {
        SCOPED_TRACE(length);
        reports.clear();
        aes.SetKeyLen(length);
        EXPECT_EQ(aes.KeyLen(), 32);
        ASSERT_EQ(reports.size(), 1u);
        // The text as UTF-8 bytes, independent of how this file is encoded.
        EXPECT_EQ(reports[0].text,
                  "\xE5\xAF\x86\xE9\x92\xA5\xE9\x95\xBF\xE5\xBA\xA6\xE5\x8F\xAA\xE8\x83\xBD\xE4\xB8\xBA"
                  "16\xEF\xBC\x8C"
                  "24\xEF\xBC\x8C"
                  "32");
        EXPECT_EQ(reports[0].caption, "Error");
    }
}

TEST(KeyLengthDefaultReporterTest, WithoutAFrontEndTheErrorGoesToStandardError) {
    TXAes aes;
    testing::internal::CaptureStderr();
    aes.SetKeyLen(20);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, std::string("Error: ") + kKeyLengthErrorText + "\n");
    EXPECT_EQ(aes.KeyLen(), 16);
}

TEST_F(KeyLengthTest, EmptyReporterRestoresTheDefault) {
    setErrorReporter(nullptr);
    testing::internal::CaptureStderr();
    aes.SetKeyLen(7);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_TRUE(reports.empty());
}

// After SetKeyLen(24) a block operation uses 24 key bytes: the 192-bit
// example of the block cipher standard comes out, bytes beyond the 24th make
// no difference, and a change in the 24th does.
TEST_F(KeyLengthTest, Length24MakesBlockOperationsUseA24ByteKey) {
    aes.SetKeyLen(24);
    const auto plain = bytesFromHex("00112233445566778899aabbccddeeff");
    std::vector<std::uint8_t> key = bytesFromHex("000102030405060708090a0b0c0d0e0f1011121314151617");
    ASSERT_EQ(key.size(), 24u);
    std::vector<std::uint8_t> output(16);
    ASSERT_EQ(aes.AESEncBlk(plain.data(), output.data(), key.data()), 1);
    EXPECT_EQ(output, bytesFromHex("dda97ca4864cdfe06eaf70a0ec0d7191"));

    std::vector<std::uint8_t> longKey = key;
    longKey.resize(32, 0xFF);
    ASSERT_EQ(aes.AESEncBlk(plain.data(), output.data(), longKey.data()), 1);
    EXPECT_EQ(output, bytesFromHex("dda97ca4864cdfe06eaf70a0ec0d7191"));

    key[23] ^= 0x01;
    ASSERT_EQ(aes.AESEncBlk(plain.data(), output.data(), key.data()), 1);
    EXPECT_NE(output, bytesFromHex("dda97ca4864cdfe06eaf70a0ec0d7191"));
}

}  // namespace
}  // namespace ps::cipher
