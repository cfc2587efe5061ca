/*
 * Checks wideToUtf8 on strings whose characters need one to four UTF-8 bytes, and checks that a
 * lone surrogate comes out as the replacement character U+FFFD.
 */
#include "link/wide_text.h"

#include <gtest/gtest.h>

namespace ps::link {
namespace {

struct WideCase {
    const char* name;
    std::wstring text;
    std::string utf8;
};

// The emoji literal is one wchar_t where wchar_t is 32 bits wide and a surrogate pair where it is
// 16 bits; both must give the same four bytes.
const WideCase kWideCases[] = {
    {"Empty", L"", ""},
    {"Ascii", L"USB Servo Adapter V1.3", "USB Servo Adapter V1.3"},
    {"TwoByteSequence", L"\u00B5s", "\xC2\xB5s"},
    {"ThreeByteSequence", L"\u20AC", "\xE2\x82\xAC"},
    {"OutsideTheBasicPlane", L"\U0001F600", "\xF0\x9F\x98\x80"},
};

class WideToUtf8 : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8, Converts) { EXPECT_EQ(wideToUtf8(GetParam().text), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(Cases, WideToUtf8, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WideToUtf8, InvalidCodeUnitsBecomeTheReplacementCharacter) {
    std::wstring text = L"a";
    text.push_back(static_cast<wchar_t>(0xD800));  // lone surrogate
    text += L"b";
    // The literal is split so that the hex escape \xBD cannot swallow the following 'b'.
    EXPECT_EQ(wideToUtf8(text), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace ps::link
