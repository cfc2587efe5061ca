// The bits of a block the editor reads, and the differences outside them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/block_comparison.h"
#include "params/param_block.h"

namespace ps::cli {
namespace {

namespace field = params::field;
namespace mode_flag = params::mode_flag;
using params::EditorPage;
using params::ParamBlock;

// One case: the mode flags and set-select byte placed in an otherwise zero block, the offset
// checked, and the mask interpretedBits must give at that offset.
struct ReadCase {
    const char* name;
    std::uint8_t modeFlags;
    std::uint8_t setSelect;
    std::size_t offset;
    std::uint8_t bits;
};

// Names the case in gtest output instead of printing its bytes.
void PrintTo(const ReadCase& item, std::ostream* out) { *out << item.name; }

class InterpretedBitsTest : public ::testing::TestWithParam<ReadCase> {};

// interpretedBits returns, for each block offset, a mask of the bits the first family's editor
// reads. The mask depends on the block's own flags and set selection, so the same offset can be
// read in one block and ignored in another.
TEST_P(InterpretedBitsTest, FollowTheFirstFamilysDecoder) {
    const ReadCase& read = GetParam();
    ParamBlock block{};
    block[field::modeFlags] = read.modeFlags;
    block[field::setSelect] = read.setSelect;
    EXPECT_EQ(interpretedBits(EditorPage::FamilyA, block)[read.offset], read.bits);
}

// The upper pulse limit is not read in narrow band or in SSR mode, and the lower limit and the
// angle copy are never read. The second parameter set is read only when set-select picks it, the
// first set otherwise. The overload levels are read only with overload protection on.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpretedBitsTest,
    ::testing::Values(
        ReadCase{"PulseLimitInStandardBand", 0, 0, field::ppmUpper, 0xFF},
        ReadCase{"NoPulseLimitInNarrowBand", mode_flag::narrowBand, 0, field::ppmUpper, 0},
        ReadCase{"NoPulseLimitInSsrMode", mode_flag::ssrMode, 0, field::ppmUpper + 1, 0},
        ReadCase{"LowerLimitNeverRead", 0, 0, field::ppmLower, 0},
        ReadCase{"AngleCopyNeverRead", 0, 0, field::angleCopy, 0},
        ReadCase{"SetOneByDefault", 0, 0, field::pwm1, 0xFF},
        ReadCase{"SetTwoNotByDefault", 0, 0, field::damping2, 0},
        ReadCase{"SetTwoWhenSelected", 0, params::kSetSelectSet2, field::pwm2, 0xFF},
        ReadCase{"SetOneNotWhenTwoSelected", 0, params::kSetSelectSet2, field::damping1 + 1, 0},
        ReadCase{"LevelsOnlyWithProtection", 0, 0, field::olTime3, 0},
        ReadCase{"LevelsWithProtection", mode_flag::overloadProtect, 0, field::olTime3, 0xFF},
        // invertCompanion is never read; ssrMode not under narrow band;
        // lostPpmNeutral only with lostPpmHold.
        ReadCase{"FlagsStandard", 0, 0, field::modeFlags, 0xDE},
        ReadCase{"FlagsNarrowBandHold", mode_flag::narrowBand | mode_flag::lostPpmHold, 0, field::modeFlags, 0xFA},
        ReadCase{"OnlySetSelectBitSix", 0, 0xFF, field::setSelect, 0x40},
        ReadCase{"NameIsNotTheEditors", 0, 0, field::nameChars, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// With every byte at 0xFF, the second family reads only the PWM power and ProPTL bytes in full,
// plus the inversion bit of the mode flags. Every other offset has a zero mask.
TEST(InterpretedBits, SecondFamilyReadsPwmProPtlAndInversion) {
    ParamBlock block{};
    block.fill(0xFF);
    const auto bits = interpretedBits(EditorPage::FamilyB, block);
    for (std::size_t offset = 0; offset < params::kBlockSize; ++offset) {
        std::uint8_t expected = 0;
        if (offset == field::pwmPower || offset == field::proPtlTime) expected = 0xFF;
        if (offset == field::modeFlags) expected = mode_flag::invert;
        EXPECT_EQ(bits[offset], expected) << offset;
    }
}

// uninterpretedDifferences keeps only the byte differences in bits the editor does not read. The
// angle and overload PWM changes are read in both blocks and drop out. The companion flag, the
// name character and offset 94 remain, in offset order.
TEST(UninterpretedDifferences, ListsOnlyBitsTheEditorDoesNotShow) {
    ParamBlock first{};
    first[field::modeFlags] = mode_flag::overloadProtect;
    ParamBlock second = first;
    second[field::angle] = 99;                               // shown as a setting
    second[field::modeFlags] |= mode_flag::invertCompanion;  // never read
    second[field::nameChars] = 'A';                          // not the editor's
    second[field::olPwm1] = 10;                              // read from both
    second[94] = 1;
    const std::vector<ByteDifference> differences = uninterpretedDifferences(EditorPage::FamilyA, first, second);
    std::vector<std::size_t> offsets;
    for (const ByteDifference& difference : differences) offsets.push_back(difference.offset);
    EXPECT_THAT(offsets, ::testing::ElementsAre(field::modeFlags, field::nameChars, 94u));
    // Each entry carries the byte from both blocks: the name byte is 0 in first and 'A' in second.
    EXPECT_EQ(differences[1].first, 0);
    EXPECT_EQ(differences[1].second, 'A');

    // Levels read from one block only are listed too.
    ParamBlock unprotected = second;
    // With overload protection cleared, the levels are unread in this block but still read in
    // second, so a changed level byte counts as uninterpreted.
    unprotected[field::modeFlags] = 0;
    unprotected[field::olPwm1] = 20;
    const auto levels = uninterpretedDifferences(EditorPage::FamilyA, second, unprotected);
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(),
                            [](const ByteDifference& difference) { return difference.offset == field::olPwm1; }));
}

}  // namespace
}  // namespace ps::cli
