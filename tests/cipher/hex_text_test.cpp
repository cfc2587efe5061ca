// The hexadecimal helpers: digits, nibble order, zero prefix and the cases
// that must leave the output untouched.

#include "cipher/txaes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

namespace ps::cipher {
namespace {

// HexToStr writes two upper-case digits per byte, high nibble first, then a NUL, and returns the
// buffer it was given; the '#' fill shows which characters were written. For example 0x0A gives
// "0A" and 0xBC gives "BC".
TEST(HexToStrTest, WritesUpperCaseDigitsHighNibbleFirstAndATerminator) {
    const std::uint8_t bytes[] = {0x0A, 0xBC, 0x00, 0xFF, 0x5E};
    std::array<char, 12> text;
    text.fill('#');
    EXPECT_EQ(TXAes::HexToStr(bytes, text.data(), 2), text.data());
    EXPECT_EQ(std::string(text.data()), "0ABC");
    // With a count of 2, exactly five characters are written: four digits at 0 to 3 and the
    // terminator at 4, so index 5 keeps its fill.
    EXPECT_EQ(text[5], '#');  // nothing past the terminator

    EXPECT_EQ(std::string(TXAes::HexToStr(bytes, text.data(), 5)), "0ABC00FF5E");
    // A zero count still writes the terminator, which gives an empty string.
    EXPECT_EQ(std::string(TXAes::HexToStr(bytes, text.data(), 0)), "");
}

// One StrToHex case: the input text, how many of its characters are read, how many output bytes
// there are, whether parsing succeeds, and the bytes expected when it does.
struct StrToHexCase {
    const char* name;
    std::string text;  // may hold a NUL or characters past textLength
    std::size_t textLength;
    std::size_t count;
    bool accepted;
    std::vector<std::uint8_t> bytes;  // expected output when accepted
};

// Gives gtest the case name for failure messages instead of a byte dump.
void PrintTo(const StrToHexCase& testCase, std::ostream* stream) { *stream << testCase.name; }

// Text shorter than 2*count is read as if padded with leading zeros, so "abc" for two bytes reads
// as "0abc" and gives 0x0A 0xBC. Text longer than 2*count is refused, and so is any non-hex
// character or NUL within textLength.
const StrToHexCase kStrToHexCases[] = {
    {"ShortTextIsZeroPrefixed", "abc", 3, 2, true, {0x0A, 0xBC}},
    {"FullLength", "0ABC", 4, 2, true, {0x0A, 0xBC}},
    {"BothLetterCases", "aBcDeF09", 8, 4, true, {0xAB, 0xCD, 0xEF, 0x09}},
    {"EmptyTextIsAllZero", "", 0, 3, true, {0x00, 0x00, 0x00}},
    {"OnlyTextLengthCharactersCount", "12zz", 2, 1, true, {0x12}},
    {"ZeroCountZeroText", "", 0, 0, true, {}},
    {"TooLongForCount", "abc", 3, 1, false, {}},
    {"TooLongForZeroCount", "a", 1, 0, false, {}},
    {"LetterBeyondF", "0g", 2, 1, false, {}},
    {"Blank", "0 1", 3, 2, false, {}},
    {"Prefix", "0x12", 4, 2, false, {}},
    {"NulInsideTheLength", std::string("1\0" "2", 3), 3, 2, false, {}},
};

class StrToHexTest : public testing::TestWithParam<StrToHexCase> {};

TEST_P(StrToHexTest, ParsesOrLeavesTheOutputUntouched) {
    const StrToHexCase& testCase = GetParam();
    // Two extra 0xEE guard bytes follow the count bytes. On refusal the whole buffer must stay
    // 0xEE, so a rejected parse writes nothing, not even a partial prefix.
    std::vector<std::uint8_t> output(testCase.count + 2, 0xEE);
    const bool accepted =
        TXAes::StrToHex(testCase.text.data(), testCase.textLength, output.data(), testCase.count);
    ASSERT_EQ(accepted, testCase.accepted);
    std::vector<std::uint8_t> expected(testCase.count + 2, 0xEE);
    if (accepted) {
        std::copy(testCase.bytes.begin(), testCase.bytes.end(), expected.begin());
    }
    EXPECT_EQ(output, expected);  // the two guard bytes are never written
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToHexTest, testing::ValuesIn(kStrToHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// All 256 byte values make 512 digits plus a terminator, hence 2*256+1. strlen then gives exactly
// twice the count, so no zero prefix is involved.
TEST(HexTextRoundTripTest, StrToHexReadsWhatHexToStrWrote) {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<std::uint8_t>(index);
    }
    std::vector<char> text(2 * bytes.size() + 1);
    TXAes::HexToStr(bytes.data(), text.data(), bytes.size());
    std::vector<std::uint8_t> back(bytes.size());
    ASSERT_TRUE(TXAes::StrToHex(text.data(), std::strlen(text.data()), back.data(), back.size()));
    EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace ps::cipher
