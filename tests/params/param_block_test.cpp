// The texts taken from a block, and the production date rule.
#include "params/param_block.h"

#include <gtest/gtest.h>

#include <string>

namespace ps::params {
namespace {

// Every byte of the block is 0x41 except the name field, into which field::nameLength characters
// of the literal are copied. The literal is a nine-char array because it includes its terminator.
ParamBlock withName(const char (&name)[9]) {
    ParamBlock block{};
    block.fill(0x41);  // bytes around the name must not leak into it
    for (std::size_t index = 0; index < field::nameLength; ++index)
        block[field::nameChars + index] = static_cast<std::uint8_t>(name[index]);
    return block;
}

TEST(ParamBlock, ServoNameText) {
    struct Case {
        char name[9];
        std::string text;
    };
    // The expected texts show each '*' becoming a space and a NUL ending the text. A leading NUL
    // therefore gives an empty string, and the 0x41 filler after the field never appears.
    const Case cases[] = {
        {"AB*CD***", "AB CD   "},
        {"SERVO-01", "SERVO-01"},
        {"ABC\0DEFG", "ABC"},
        {"\0BCDEFGH", ""},
        {"********", "        "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(servoNameText(withName(c.name).data()), c.text) << c.text;
    }
    // Characters above 0x7F pass through unchanged as single bytes.
    ParamBlock block = withName("ABCDEFGH");
    block[field::nameChars + 1] = 0xE9;
    EXPECT_EQ(servoNameText(block.data()), std::string("A\xE9" "CDEFGH"));
}

// Rows hold the raw year, month and day bytes, the expected text and whether DEFAULT should be
// available. The text is 2000 plus the year byte, with month and day unpadded, so 255 gives 2255.
// The rule is true from year 20, month 5 onward: 20/4 is false, 20/5 true, 19/12 false, 21/1 true.
// Day bytes do not affect the outcome, and month 255 in year 20 counts as after month 5.
TEST(ParamBlock, ProductionDateTextAndRule) {
    struct Case {
        std::uint8_t year, month, day;
        const char* text;
        bool defaultAvailable;
    };
    const Case cases[] = {
        {21, 3, 7, "2021/3/7", true},    {20, 4, 30, "2020/4/30", false}, {20, 5, 1, "2020/5/1", true},
        {19, 12, 31, "2019/12/31", false}, {21, 1, 1, "2021/1/1", true},  {255, 0, 0, "2255/0/0", true},
        {0, 255, 255, "2000/255/255", false}, {20, 255, 1, "2020/255/1", true},
    };
    for (const Case& c : cases) {
        ParamBlock block{};
        block[field::prodYear] = c.year;
        block[field::prodMonth] = c.month;
        block[field::prodDay] = c.day;
        EXPECT_EQ(productionDateText(block.data()), c.text);
        EXPECT_EQ(productionDateRule(block.data()), c.defaultAvailable) << c.text;
    }
}

// 16-bit fields are big-endian: 600 = 0x0258 is stored as 0x02 then 0x58. readU16 is unsigned, so
// 0xFF 0xFE reads back as 65534 rather than a negative number.
TEST(ParamBlock, BigEndianSixteenBitFields) {
    ParamBlock block{};
    writeU16(block.data(), field::damping2, 0x0258);
    EXPECT_EQ(block[field::damping2], 0x02);
    EXPECT_EQ(block[field::damping2 + 1], 0x58);
    EXPECT_EQ(readU16(block.data(), field::damping2), 600);
    block[field::ppmUpper] = 0xFF;
    block[field::ppmUpper + 1] = 0xFE;
    EXPECT_EQ(readU16(block.data(), field::ppmUpper), 0xFFFE);
}

}  // namespace
}  // namespace ps::params
