// Decoding blocks into the editor and encoding the editor into blocks.
#include "params/editor_codec.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "params/param_block.h"
#include "params/spin_conversions.h"
#include "params/value_labels.h"

namespace ps::params {
namespace {

struct Byte {
    std::size_t offset;
    std::uint8_t value;
};

// Copies the block and writes each offset/value pair into it in list order, so a later pair for
// the same offset overwrites an earlier one. Only the returned copy changes; the argument is
// untouched.
ParamBlock with(ParamBlock block, std::initializer_list<Byte> bytes) {
    for (const Byte& byte : bytes) block[byte.offset] = byte.value;
    return block;
}

// A typical standard-band block: angle 100, neutral +10, damping 300/400 in
// sets 1/2, PWM 200/180, sensitivity "Midium", PPM range position 0.
ParamBlock typicalBlock() {
    ParamBlock block{};
    // Fills every byte with index*7+3, cut to 8 bits (index 40 gives 283, stored as 27). Bytes the
    // test does not set are then nonzero and vary from offset to offset, so an encoder that zeroes
    // or shifts them shows up. The named fields are overwritten next; 0x3B,0xD0 read high byte
    // first is 15312.
    for (std::size_t index = 0; index < block.size(); ++index) block[index] = static_cast<std::uint8_t>(index * 7 + 3);
    return with(block, {{field::ppmUpper, 0x3B}, {field::ppmUpper + 1, 0xD0}, {field::angle, 100},
                        {field::neutral, 138}, {field::damping1, 0x01}, {field::damping1 + 1, 0x2C},
                        {field::damping2, 0x01}, {field::damping2 + 1, 0x90}, {field::sensitivity, 0x30},
                        {field::pwm1, 200}, {field::pwm2, 180}, {field::modeFlags, 0}, {field::setSelect, 0}});
}

// What the first family's page shows; defaults are the typical block's.
struct Shown {
    // Each case overrides only the members it names with designated initializers. Every member
    // left out keeps the typical block's expectation, so a case states just its difference.
    int angle = 100, neutral = 10, damping = 300, pwm = 200, sensi = 2, ppm = 0;
    bool nb = false, ssr = false, nbEnabled = true, ssrEnabled = true;
    bool softStart = false, inv = false, olPro = false;
    int lostItem = 0;
    std::string ppmText = "PPM Range: 500~2500 us";
};

// Checks one decoded editor against one expectation. The case name goes into SCOPED_TRACE so a
// failing EXPECT names the block that caused it.
void expectShown(const EditorState& editor, const Shown& expected, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), expected.angle);
    EXPECT_EQ(editor.position(TrackBar::rztrNeutral), expected.neutral);
    EXPECT_EQ(editor.position(TrackBar::rztrDamping), expected.damping);
    EXPECT_EQ(editor.position(TrackBar::rztrPWM), expected.pwm);
    EXPECT_EQ(editor.position(TrackBar::rztrSensi), expected.sensi);
    EXPECT_EQ(editor.position(TrackBar::rztrPPM), expected.ppm);
    EXPECT_EQ(editor.checked(CheckBox::ckNB), expected.nb);
    EXPECT_EQ(editor.checked(CheckBox::ckSSR), expected.ssr);
    EXPECT_EQ(editor.enabled(CheckBox::ckNB), expected.nbEnabled);
    EXPECT_EQ(editor.enabled(CheckBox::ckSSR), expected.ssrEnabled);
    EXPECT_EQ(editor.checked(CheckBox::ckSoftStart), expected.softStart);
    EXPECT_EQ(editor.checked(CheckBox::ckInv), expected.inv);
    EXPECT_EQ(editor.checked(CheckBox::ckOLpro), expected.olPro);
    // The level-1 PWM edit's enabled state must follow the overload box, so it is compared with
    // the same expected flag as ckOLpro.
    EXPECT_EQ(editor.enabled(SpinEdit::edtL1PWM), expected.olPro);
    EXPECT_EQ(editor.lostPpmItem(), expected.lostItem);
    EXPECT_FALSE(editor.ppmVisible());
    // Every value label shows its control's value when the decode ends.
    EXPECT_EQ(editor.text(ValueLabel::lbl1), expected.ppmText);
    EXPECT_EQ(editor.text(ValueLabel::lbl2), angleLabel(expected.angle));
    EXPECT_EQ(editor.text(ValueLabel::lbl6), neutralLabel(expected.neutral));
    EXPECT_EQ(editor.text(ValueLabel::lbl4), dampingLabel(expected.damping));
    EXPECT_EQ(editor.text(ValueLabel::lbl3), pwmLabel(expected.pwm, '.'));
    EXPECT_EQ(editor.text(ValueLabel::lbl5), sensitivityLabel(expected.sensi));
}

TEST(DecodeFamilyA, BlocksShowAsExpected) {
    const ParamBlock base = typicalBlock();
    struct Case {
        const char* name;
        ParamBlock block;
        Shown shown;
    };
    // Band-mode labels replace the standard range text whatever the PPM position is.
    const char* nb = "PPM Range: 450~1050 us";
    const char* ssr = "PPM Range: 130~470 us";
    // Worked thresholds on the big-endian upper limit: 15007 still shows position 0 and 15006
    // shows 1; 12281 shows 1 and 12280 shows 2. With both band flags set, narrow band wins and SSR
    // is disabled. Only bit 0x40 of setSelect picks set 2, since 0xBF shows set 1. Out-of-range
    // bytes are clamped: angle 0 shows 1, neutral bytes 0 and 1 both show -127, and damping 20 or
    // 65535 show 50 or 600.
    const Case cases[] = {
        {"typical", base, {}},
        {"ppmUpper 15007", with(base, {{0, 0x3A}, {1, 0x9F}}), {}},
        {"ppmUpper 15006", with(base, {{0, 0x3A}, {1, 0x9E}}), {.ppm = 1, .ppmText = "PPM Range: 900~2100 us"}},
        {"ppmUpper 12281", with(base, {{0, 0x2F}, {1, 0xF9}}), {.ppm = 1, .ppmText = "PPM Range: 900~2100 us"}},
        {"ppmUpper 12280", with(base, {{0, 0x2F}, {1, 0xF8}}), {.ppm = 2, .ppmText = "PPM Range: 1100~1900 us"}},
        {"ppmUpper 0", with(base, {{0, 0}, {1, 0}}), {.ppm = 2, .ppmText = "PPM Range: 1100~1900 us"}},
        {"narrow band", with(base, {{field::modeFlags, mode_flag::narrowBand}}),
         {.nb = true, .ssrEnabled = false, .ppmText = nb}},
        {"SSR", with(base, {{field::modeFlags, mode_flag::ssrMode}}), {.ssr = true, .nbEnabled = false, .ppmText = ssr}},
        {"both band flags", with(base, {{field::modeFlags, mode_flag::narrowBand | mode_flag::ssrMode}}),
         {.nb = true, .ssrEnabled = false, .ppmText = nb}},
        {"narrow band ignores ppmUpper", with(base, {{field::modeFlags, mode_flag::narrowBand}, {0, 0}, {1, 0}}),
         {.nb = true, .ssrEnabled = false, .ppmText = nb}},
        {"set 2", with(base, {{field::setSelect, 0x40}}), {.damping = 400, .pwm = 180}},
        {"other setSelect bits", with(base, {{field::setSelect, 0xBF}}), {}},
        {"angle 0", with(base, {{field::angle, 0}}), {.angle = 1}},
        {"angle 255", with(base, {{field::angle, 255}}), {.angle = 255}},
        {"neutral 0", with(base, {{field::neutral, 0}}), {.neutral = -127}},
        {"neutral 1", with(base, {{field::neutral, 1}}), {.neutral = -127}},
        {"neutral 128", with(base, {{field::neutral, 128}}), {.neutral = 0}},
        {"neutral 255", with(base, {{field::neutral, 255}}), {.neutral = 127}},
        {"pwm1 50", with(base, {{field::pwm1, 50}}), {.pwm = 100}},
        {"damping 20", with(base, {{field::damping1, 0}, {field::damping1 + 1, 20}}), {.damping = 50}},
        {"damping 65535", with(base, {{field::damping1, 0xFF}, {field::damping1 + 1, 0xFF}}), {.damping = 600}},
        {"damping 600", with(base, {{field::damping1, 0x02}, {field::damping1 + 1, 0x58}}), {.damping = 600}},
        {"sensitivity 0x05", with(base, {{field::sensitivity, 0x05}}), {.sensi = 0}},
        {"sensitivity 0x1F", with(base, {{field::sensitivity, 0x1F}}), {.sensi = 0}},
        {"sensitivity 0x20", with(base, {{field::sensitivity, 0x20}}), {.sensi = 1}},
        {"sensitivity 0x3F", with(base, {{field::sensitivity, 0x3F}}), {.sensi = 2}},
        {"sensitivity 0x40", with(base, {{field::sensitivity, 0x40}}), {.sensi = 3}},
        {"sensitivity 0xFF", with(base, {{field::sensitivity, 0xFF}}), {.sensi = 3}},
        {"soft start", with(base, {{field::modeFlags, mode_flag::softStart}}), {.softStart = true}},
        {"inversion", with(base, {{field::modeFlags, mode_flag::invert}}), {.inv = true}},
        {"companion alone", with(base, {{field::modeFlags, mode_flag::invertCompanion}}), {}},
        {"lost neutral without hold", with(base, {{field::modeFlags, mode_flag::lostPpmNeutral}}), {.lostItem = 0}},
        {"lost hold", with(base, {{field::modeFlags, mode_flag::lostPpmHold}}), {.lostItem = 1}},
        {"lost neutral", with(base, {{field::modeFlags, mode_flag::lostPpmHold | mode_flag::lostPpmNeutral}}),
         {.lostItem = 2}},
        {"overload on", with(base, {{field::modeFlags, mode_flag::overloadProtect}}), {.olPro = true}},
    };
    for (const Case& c : cases) {
        // A fresh editor per case, so no case inherits checked boxes or positions from the one
        // before.
        EditorState editor;
        ShowParamsFamilyA(editor, c.block.data());
        expectShown(editor, c.shown, c.name);
    }
}

TEST(DecodeFamilyA, OverloadLevelsAreShownOnlyWhileProtectionIsOn) {
    // Level bytes are chosen to cover the scaling. PWM is shown as byte*100/255 (153 gives 60, 255
    // gives 100), and time as byte*0.102 s (14 gives 1.428).
    const ParamBlock levels = with(typicalBlock(), {{field::olPwm1, 153}, {field::olTime1, 14}, {field::olPwm2, 50},
                                                    {field::olTime2, 83}, {field::olPwm3, 255}, {field::olTime3, 255}});
    EditorState editor;
    ShowParamsFamilyA(editor, with(levels, {{field::modeFlags, mode_flag::overloadProtect}}).data());
    const std::pair<SpinEdit, double> shown[] = {
        {SpinEdit::edtL1PWM, olPwmToEdit(153)}, {SpinEdit::edtL1Time, 14 * 0.102},
        {SpinEdit::edtL2PWM, olPwmToEdit(50)},  {SpinEdit::edtL2Time, 83 * 0.102},
        {SpinEdit::edtL3PWM, 100.0},            {SpinEdit::edtL3Time, 255 * 0.102},
    };
    for (const auto& [edit, value] : shown) {
        // Exact equality holds because the test computes each expected value with the same helper
        // or product the decoder is expected to use.
        EXPECT_EQ(editor.value(edit), value) << componentName(edit);
        EXPECT_TRUE(editor.enabled(edit));
    }
    // A PWM byte of 50 is shown as it is, below the edit's range.
    EXPECT_NEAR(editor.value(SpinEdit::edtL2PWM), 19.6, 0.01);

    // Protection off: unchecked, disabled, the old values kept.
    ShowParamsFamilyA(editor, with(typicalBlock(), {{field::olPwm1, 1}, {field::olTime1, 1}}).data());
    EXPECT_FALSE(editor.checked(CheckBox::ckOLpro));
    for (const auto& [edit, value] : shown) {
        EXPECT_EQ(editor.value(edit), value) << componentName(edit);
        EXPECT_FALSE(editor.enabled(edit));
    }
}

// Band boxes left checked by an earlier block: the click handlers run in
// between, and the end state depends only on the new block.
TEST(DecodeFamilyA, BandModeEndStatesDoNotDependOnTheEarlierBlock) {
    const ParamBlock base = typicalBlock();
    const std::uint8_t flagValues[] = {0, mode_flag::narrowBand, mode_flag::ssrMode,
                                       mode_flag::narrowBand | mode_flag::ssrMode};
    const std::uint8_t angles[] = {0, 1, 2, 100, 103, 127, 128, 254, 255};
    for (std::uint8_t earlierFlags : flagValues) {
        for (std::uint8_t laterFlags : flagValues) {
            for (std::uint8_t angle : angles) {
                // The earlier block always has angle 255, so a later angle that differs proves the
                // angle is redrawn, not left over.
                const ParamBlock earlier = with(base, {{field::modeFlags, earlierFlags}, {field::angle, 255}});
                const ParamBlock later = with(base, {{field::modeFlags, laterFlags}, {field::angle, angle}});
                EditorState fresh;
                // Decoding into a brand-new editor gives the reference state. The reused editor
                // must end equal to it even though the band boxes' click handlers ran between the
                // two decodes.
                ShowParamsFamilyA(fresh, later.data());
                EditorState reused;
                ShowParamsFamilyA(reused, earlier.data());
                ShowParamsFamilyA(reused, later.data());
                SCOPED_TRACE("flags " + std::to_string(earlierFlags) + " then " + std::to_string(laterFlags) +
                             ", angle " + std::to_string(angle));
                EXPECT_EQ(reused, fresh);
                // Angle 0 is shown as 1; every other listed byte is shown as is.
                EXPECT_EQ(reused.position(TrackBar::rztrAngle), angle == 0 ? 1 : angle);
            }
        }
    }
}

TEST(DecodeFamilyA, BandModeSwitchedByAnEarlierBlockKeepsThePpmPosition) {
    EditorState editor;
    // 0x2FF8 is 12280, the highest upper limit that still shows position 2.
    ShowParamsFamilyA(editor, with(typicalBlock(), {{0, 0x2F}, {1, 0xF8}}).data());  // position 2
    ShowParamsFamilyA(editor, with(typicalBlock(), {{field::modeFlags, mode_flag::ssrMode}}).data());
    // A band-mode block does not move the PPM bar, so the position from the previous standard
    // block survives. Only the label switches to the SSR range.
    EXPECT_EQ(editor.position(TrackBar::rztrPPM), 2);
    EXPECT_EQ(editor.text(ValueLabel::lbl1), "PPM Range: 130~470 us");
    ShowParamsFamilyA(editor, with(typicalBlock(), {{field::modeFlags, mode_flag::narrowBand}}).data());
    EXPECT_TRUE(editor.checked(CheckBox::ckNB));
    EXPECT_FALSE(editor.checked(CheckBox::ckSSR));
    EXPECT_FALSE(editor.enabled(CheckBox::ckSSR));
    EXPECT_TRUE(editor.enabled(CheckBox::ckNB));
    EXPECT_EQ(editor.text(ValueLabel::lbl1), "PPM Range: 450~1050 us");
    EXPECT_EQ(editor.position(TrackBar::rztrPPM), 2);
}

TEST(DecodeFamilyB, ShowsInversionPwmAndProPtl) {
    EditorState editor;
    // A copy taken before any decode, used to show that the second family's decode leaves the
    // first family's controls at their initial state.
    const EditorState before = editor;
    ParamBlock block{};
    // Every other mode bit is set, and ck1 must still read unchecked.
    block[field::modeFlags] = static_cast<std::uint8_t>(~mode_flag::invert);  // only the invert bit counts
    block[field::pwmPower] = 50;                                                // limited to 100
    block[field::proPtlTime] = 1;
    ShowParamsFamilyB(editor, block.data());
    EXPECT_FALSE(editor.checked(CheckBox::ck1));
    // A pwmPower byte of 50 is raised to 100 on the bar.
    EXPECT_EQ(editor.position(TrackBar::rztr3), 100);
    EXPECT_EQ(editor.text(ValueLabel::lbl13), "PWM Power:");  // no change, no handler
    // ProPTL position 1 reads as 0.1 s in the label.
    EXPECT_EQ(editor.position(TrackBar::rztr2), 1);
    EXPECT_EQ(editor.text(ValueLabel::lbl12), "ProPTL: 0.1 s");

    block[field::modeFlags] = mode_flag::invert;
    block[field::pwmPower] = 255;
    // A byte of 255 moves the bar, so its change handler runs and the label is written, here as
    // 100.0 %.
    ShowParamsFamilyB(editor, block.data());
    EXPECT_TRUE(editor.checked(CheckBox::ck1));
    EXPECT_EQ(editor.text(ValueLabel::lbl13), "PWM Power: 100.0 %");
    // The first family's page is not touched.
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), before.position(TrackBar::rztrAngle));
    EXPECT_EQ(editor.text(ValueLabel::lbl2), before.text(ValueLabel::lbl2));
    EXPECT_FALSE(editor.checked(CheckBox::ckInv));
}

// ---- Encoding ----

struct Bits {
    std::uint8_t set = 0;
    std::uint8_t clear = 0;
};

// Applies `change` to a fresh editor and encodes it into `block`.
template <typename Change>
ParamBlock encodedA(ParamBlock block, Change change) {
    EditorState editor;
    change(editor);
    CollectParamsFamilyA(editor, block.data());
    return block;
}

TEST(EncodeFamilyA, InversionTogglesItsCompanionOnlyOnAChange) {
    struct Case {
        std::uint8_t flagsBefore;
        bool inverted;
        std::uint8_t flagsAfter;
    };
    const std::uint8_t inv = mode_flag::invert, comp = mode_flag::invertCompanion;
    // The companion bit flips only when the encoder changes the invert bit. From 0 with the box
    // checked, invert is set and the companion goes 0 to 1. From comp with the box checked, invert
    // is set and the companion goes 1 to 0. From inv with the box checked, nothing changes, so the
    // companion stays as it was.
    const Case cases[] = {
        {0, false, 0},           {0, true, std::uint8_t(inv | comp)}, {comp, true, inv},
        {inv, true, inv},        {std::uint8_t(inv | comp), true, std::uint8_t(inv | comp)},
        {inv, false, comp},      {std::uint8_t(inv | comp), false, 0}, {comp, false, comp},
    };
    for (const Case& c : cases) {
        const ParamBlock block = encodedA(with(ParamBlock{}, {{field::modeFlags, c.flagsBefore}}),
                                          [&](EditorState& e) { e.setChecked(CheckBox::ckInv, c.inverted); });
        EXPECT_EQ(block[field::modeFlags] & (inv | comp), c.flagsAfter)
            << "flags " << int(c.flagsBefore) << ", ckInv " << c.inverted;
    }
    // The second family follows the same rule with ck1, and writes nothing else.
    for (const Case& c : cases) {
        // The high nibble is set so the check can see that family B keeps bits outside invert and
        // companion.
        ParamBlock block = with(typicalBlock(), {{field::modeFlags, std::uint8_t(c.flagsBefore | 0xF0)}});
        const ParamBlock before = block;
        EditorState editor;
        editor.setChecked(CheckBox::ck1, c.inverted);
        // 201 and 0 are written into pwmPower and proPtlTime unchanged, as the loop below expects.
        editor.setPosition(TrackBar::rztr3, 201);
        editor.setPosition(TrackBar::rztr2, 0);
        CollectParamsFamilyB(editor, block.data());
        EXPECT_EQ(block[field::modeFlags], c.flagsAfter | 0xF0) << "B flags " << int(c.flagsBefore);
        for (std::size_t offset = 0; offset < kBlockSize; ++offset) {
            if (offset == field::modeFlags) continue;
            // Only pwmPower and proPtlTime may differ from the block passed in; every other byte
            // must match it.
            const int expected = offset == field::pwmPower ? 201 : offset == field::proPtlTime ? 0 : before[offset];
            EXPECT_EQ(block[offset], expected) << "offset " << offset;
        }
    }
}

TEST(EncodeFamilyA, PositionsGoIntoTheirFields) {
    struct Case {
        const char* name;
        TrackBar bar;
        int position;
        std::vector<Byte> bytes;
    };
    const Case cases[] = {
        {"pwm 100", TrackBar::rztrPWM, 100, {{field::pwm1, 100}, {field::pwm2, 100}, {field::pwm3, 100}, {field::pwm4, 80}}},
        {"pwm 255", TrackBar::rztrPWM, 255, {{field::pwm1, 255}, {field::pwm2, 255}, {field::pwm3, 255}, {field::pwm4, 235}}},
        {"neutral -127", TrackBar::rztrNeutral, -127, {{field::neutral, 1}}},
        {"neutral 0", TrackBar::rztrNeutral, 0, {{field::neutral, 128}}},
        {"neutral 127", TrackBar::rztrNeutral, 127, {{field::neutral, 255}}},
        {"sensitivity 0", TrackBar::rztrSensi, 0, {{field::sensitivity, 0x10}}},
        {"sensitivity 3", TrackBar::rztrSensi, 3, {{field::sensitivity, 0x40}}},
        {"angle 255", TrackBar::rztrAngle, 255, {{field::angle, 255}, {field::angleCopy, 255}}},
        {"angle 1", TrackBar::rztrAngle, 1, {{field::angle, 1}, {field::angleCopy, 1}}},
        {"damping 600", TrackBar::rztrDamping, 600,
         {{10, 0x02}, {11, 0x58}, {39, 0x02}, {40, 0x58}, {41, 0x02}, {42, 0x58}, {43, 0x02}, {44, 0x58}}},
        {"damping 50", TrackBar::rztrDamping, 50,
         {{10, 0x00}, {11, 0x32}, {39, 0x00}, {40, 0x32}, {41, 0x00}, {42, 0x32}, {43, 0x00}, {44, 0x32}}},
    };
    for (const Case& c : cases) {
        const ParamBlock block = encodedA(typicalBlock(), [&](EditorState& e) { e.setPosition(c.bar, c.position); });
        for (const Byte& byte : c.bytes) EXPECT_EQ(block[byte.offset], byte.value) << c.name << " offset " << byte.offset;
    }
}

TEST(EncodeFamilyA, BandModesWriteTheirFlagsAndLimits) {
    struct Case {
        const char* name;
        std::uint8_t flagsBefore;
        CheckBox box;  // ckSoftStart stands for "no band box"
        int ppmPosition;
        std::uint8_t bandFlagsAfter;
        BandLimits limits;
    };
    const std::uint8_t nb = mode_flag::narrowBand, ssr = mode_flag::ssrMode;
    const Case cases[] = {
        {"nb", 0, CheckBox::ckNB, 0, nb, {6431, 2756}},
        {"nb keeps ssr flag", ssr, CheckBox::ckNB, 0, std::uint8_t(nb | ssr), {6431, 2756}},
        {"ssr", 0, CheckBox::ckSSR, 0, ssr, {2878, 796}},
        {"ssr keeps nb flag", nb, CheckBox::ckSSR, 0, std::uint8_t(nb | ssr), {2878, 796}},
        {"standard 0 clears both", std::uint8_t(nb | ssr), CheckBox::ckSoftStart, 0, 0, {15312, 3062}},
        {"standard 1", 0, CheckBox::ckSoftStart, 1, 0, {12862, 5512}},
        {"standard 2", nb, CheckBox::ckSoftStart, 2, 0, {11637, 6737}},
    };
    for (const Case& c : cases) {
        ParamBlock block = with(typicalBlock(), {{field::modeFlags, c.flagsBefore}});
        EditorState editor;
        // Only the high byte of the upper limit is replaced, and the typical low byte 0xD0 stays.
        // 0x3BD0 is 15312 (position 0), 0x32D0 is 13008 (position 1) and 0x2DD0 is 11728 (position
        // 2), following the decode thresholds above.
        ShowParamsFamilyA(editor, with(typicalBlock(), {{field::ppmUpper, c.ppmPosition == 0   ? std::uint8_t(0x3B)
                                                                          : c.ppmPosition == 1 ? std::uint8_t(0x32)
                                                                                               : std::uint8_t(0x2D)}})
                                      .data());
        // ASSERT, because the limits expected below depend on the position the decode produced.
        ASSERT_EQ(editor.position(TrackBar::rztrPPM), c.ppmPosition);
        // Checking a band box runs its click handler in the editor before the encode.
        if (c.box != CheckBox::ckSoftStart) editor.setChecked(c.box, true);
        // Every case also checks that the angle goes to both the angle field and its copy,
        // whatever the band mode.
        editor.setPosition(TrackBar::rztrAngle, 77);
        CollectParamsFamilyA(editor, block.data());
        EXPECT_EQ(block[field::modeFlags] & (nb | ssr), c.bandFlagsAfter) << c.name;
        // Each standard pair sums to 18374 (15312+3062, 12862+5512, 11637+6737). Narrow band and
        // SSR write their own fixed pairs, whatever the PPM position.
        EXPECT_EQ(readU16(block.data(), field::ppmUpper), c.limits.upper) << c.name;
        EXPECT_EQ(readU16(block.data(), field::ppmLower), c.limits.lower) << c.name;
        EXPECT_EQ(block[field::angle], 77) << c.name;
        EXPECT_EQ(block[field::angleCopy], 77) << c.name;
    }
}

TEST(EncodeFamilyA, FlagsForSoftStartLostSignalAndOverload) {
    struct Case {
        int lostItem;
        bool softStart;
        std::uint8_t flagsBefore;
        std::uint8_t flagsAfter;  // bits 4..7
    };
    const std::uint8_t soft = mode_flag::softStart, neutral = mode_flag::lostPpmNeutral, hold = mode_flag::lostPpmHold;
    // Item 0 clears both lost-signal bits, 1 sets hold, and 2 sets hold and neutral. The
    // out-of-range items -1 and 7 encode like 2. The first case shows that every high-nibble bit
    // set before comes back cleared when nothing is chosen.
    const Case cases[] = {
        {0, false, 0xF0, 0x00},         {0, true, neutral, soft},
        {1, false, neutral, hold},      {1, true, 0, std::uint8_t(soft | hold)},
        {2, false, 0, std::uint8_t(hold | neutral)}, {-1, false, 0, std::uint8_t(hold | neutral)},
        {7, true, 0, std::uint8_t(soft | hold | neutral)},
    };
    for (const Case& c : cases) {
        const ParamBlock block = encodedA(with(typicalBlock(), {{field::modeFlags, c.flagsBefore}}), [&](EditorState& e) {
            e.setLostPpmItem(c.lostItem);
            e.setChecked(CheckBox::ckSoftStart, c.softStart);
        });
        EXPECT_EQ(block[field::modeFlags] & 0xF0, c.flagsAfter) << "item " << c.lostItem << " soft " << c.softStart;
    }
}

TEST(EncodeFamilyA, OverloadLevelsAreWrittenOnlyWhileProtectionIsChecked) {
    // Offsets 53 to 58 hold the overload levels in block order (PWM and time for levels 1 to 3).
    // Marking them with 1 to 6 shows whether the encoder wrote them.
    const ParamBlock base = with(typicalBlock(), {{field::modeFlags, mode_flag::overloadProtect},
                                                  {53, 1}, {54, 2}, {55, 3}, {56, 4}, {57, 5}, {58, 6}});
    // Off: flag cleared, levels kept.
    ParamBlock off = encodedA(base, [](EditorState&) {});
    EXPECT_EQ(off[field::modeFlags] & mode_flag::overloadProtect, 0);
    for (std::size_t offset = 53; offset <= 58; ++offset) EXPECT_EQ(off[offset], base[offset]) << offset;

    // On: the initial edit values, in block order.
    ParamBlock on = encodedA(with(base, {{field::modeFlags, 0}}),
                             [](EditorState& e) { e.setChecked(CheckBox::ckOLpro, true); });
    EXPECT_EQ(on[field::modeFlags] & mode_flag::overloadProtect, mode_flag::overloadProtect);
    const std::uint8_t expected[] = {153, 14, 102, 49, 73, 102};  // 60 %, 1.5 s, 40 %, 5 s, 29 %, 10.5 s
    for (std::size_t index = 0; index < 6; ++index) EXPECT_EQ(on[53 + index], expected[index]) << 53 + index;
}

// The bytes and bits each encoder owns; everything else must come back as
// the caller passed it, whatever the editor holds.
TEST(Encode, LeavesEveryByteItDoesNotOwnUnchanged) {
    // Offsets the first family's encoder may write. Any other offset must come back as the random
    // input had it.
    std::set<std::size_t> ownedA = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 15, 17, 18, 19, 37, 39, 40, 41, 42, 43, 44};
    const std::set<std::size_t> levels = {53, 54, 55, 56, 57, 58};
    // A fixed seed makes the 500 random blocks and editors the same on every run, so a failure can
    // be reproduced.
    std::mt19937 random(95);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int sample = 0; sample < 500; ++sample) {
        ParamBlock block{};
        for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(anyByte(random));
        EditorState editor;
        for (TrackBar bar : {TrackBar::rztrAngle, TrackBar::rztrNeutral, TrackBar::rztrDamping, TrackBar::rztrPWM,
                             TrackBar::rztrSensi, TrackBar::rztr3, TrackBar::rztr2}) {
            // The modulo binds before the addition, so the position is minimum + (byte*3 mod
            // span). For a bar from 0 to 3, byte 5 gives 15 mod 4 = 3.
            editor.setPosition(bar, EditorState::minimum(bar) + anyByte(random) * 3 % (EditorState::maximum(bar) -
                                                                                      EditorState::minimum(bar) + 1));
        }
        for (CheckBox box : {CheckBox::ckSoftStart, CheckBox::ckInv, CheckBox::ckNB, CheckBox::ckSSR, CheckBox::ckOLpro,
                             CheckBox::ck1})
            editor.setChecked(box, anyByte(random) % 2 == 0);
        // The lost-signal item is kept within 0 to 2.
        editor.setLostPpmItem(anyByte(random) % 3);

        ParamBlock a = block;
        CollectParamsFamilyA(editor, a.data());
        for (std::size_t offset = 0; offset < kBlockSize; ++offset) {
            // The level bytes count as owned only when protection is checked, because the encoder
            // leaves them alone otherwise.
            const bool owned = ownedA.count(offset) != 0 || (editor.checked(CheckBox::ckOLpro) && levels.count(offset) != 0);
            if (!owned) {
                ASSERT_EQ(a[offset], block[offset]) << "A offset " << offset << " sample " << sample;
            }
        }
        // The band flag of the mode not chosen is kept.
        if (editor.checked(CheckBox::ckNB)) {
            ASSERT_EQ(a[field::modeFlags] & mode_flag::ssrMode, block[field::modeFlags] & mode_flag::ssrMode);
        }

        ParamBlock b = block;
        CollectParamsFamilyB(editor, b.data());
        for (std::size_t offset = 0; offset < kBlockSize; ++offset) {
            if (offset == field::pwmPower || offset == field::proPtlTime) continue;
            if (offset == field::modeFlags) {
                // Family B may change only the two low bits of the mode byte; the upper six must
                // survive.
                ASSERT_EQ(b[offset] & 0xFC, block[offset] & 0xFC) << "B flags, sample " << sample;
                continue;
            }
            ASSERT_EQ(b[offset], block[offset]) << "B offset " << offset << " sample " << sample;
        }
    }
}

TEST(Encode, SavingAFreshReadIntoAZeroBlockWritesOnlyTheEncodedFields) {
    // The servo's block as read, then encoded into an all-zero buffer.
    const ParamBlock servo = with(typicalBlock(), {{field::modeFlags, mode_flag::invert | mode_flag::invertCompanion}});
    EditorState editor;
    ShowParamsFamilyA(editor, servo.data());
    // An all-zero buffer, so any byte the encoder writes shows up against the expected block
    // below.
    ParamBlock saved{};
    CollectParamsFamilyA(editor, saved.data());
    ParamBlock expected{};
    writeU16(expected.data(), field::ppmUpper, 15312);
    writeU16(expected.data(), field::ppmLower, 3062);
    expected[field::angle] = expected[field::angleCopy] = 100;
    expected[field::neutral] = 138;
    expected[field::sensitivity] = 0x30;
    expected[field::pwm1] = expected[field::pwm2] = expected[field::pwm3] = 200;
    expected[field::pwm4] = 180;
    // All four damping sets get the shown value of 300, just as the first three PWM sets get 200
    // and the fourth gets 200-20.
    for (std::size_t offset : {field::damping1, field::damping2, field::damping3, field::damping4})
        writeU16(expected.data(), offset, 300);
    // invert was clear in the zero buffer: set now, companion toggled to 1.
    expected[field::modeFlags] = mode_flag::invert | mode_flag::invertCompanion;
    EXPECT_EQ(saved, expected);

    // Encoding again into its own result changes nothing (two SAVEs agree).
    ParamBlock again = saved;
    CollectParamsFamilyA(editor, again.data());
    EXPECT_EQ(again, saved);
}

TEST(Encode, SetTwoIsWrittenIntoAllFourSets) {
    const ParamBlock block = with(typicalBlock(), {{field::setSelect, 0x40}});
    EditorState editor;
    // setSelect 0x40 makes the editor show set 2, with damping 400 and PWM 180.
    ShowParamsFamilyA(editor, block.data());
    ParamBlock encoded = block;
    CollectParamsFamilyA(editor, encoded.data());
    // The shown set is written into every set: the first three PWM bytes get 180, the fourth
    // 180-20 = 160, and every damping pair gets 400.
    EXPECT_EQ(encoded[field::pwm1], 180);
    EXPECT_EQ(encoded[field::pwm4], 160);
    EXPECT_EQ(readU16(encoded.data(), field::damping1), 400);
    EXPECT_EQ(readU16(encoded.data(), field::damping4), 400);
    // setSelect is not written by the encoder, so the input's 0x40 stays.
    EXPECT_EQ(encoded[field::setSelect], 0x40);
}

}  // namespace
}  // namespace ps::params
