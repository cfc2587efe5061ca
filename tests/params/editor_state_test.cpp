// The editor model: initial state, control behaviours, band and protection
// interlocks, value label texts.
#include "params/editor_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "params/extended_product.h"

namespace ps::params {
namespace {

// A default-constructed editor must already carry the start-up positions, ranges, check and enable
// states, spin values and label texts, with no setter called. Each row's component name is
// streamed into the failure message, so a mismatch names the control.
TEST(EditorState, StartsWithTheWindowsInitialState) {
    const EditorState editor;
    // Each row pairs a bar with its start position and its range. minimum and maximum are static,
    // so the same range holds for every editor instance.
    struct Bar {
        TrackBar bar;
        int position, minimum, maximum;
    };
    const Bar bars[] = {
        {TrackBar::rztrAngle, 22, 1, 255},   {TrackBar::rztrNeutral, 0, -127, 127}, {TrackBar::rztrDamping, 50, 50, 600},
        {TrackBar::rztrPWM, 100, 100, 255},  {TrackBar::rztrSensi, 1, 0, 3},       {TrackBar::rztrPPM, 0, 0, 2},
        {TrackBar::rztr3, 100, 100, 255},    {TrackBar::rztr2, 60, 0, 255},
    };
    for (const Bar& b : bars) {
        EXPECT_EQ(editor.position(b.bar), b.position) << componentName(b.bar);
        EXPECT_EQ(EditorState::minimum(b.bar), b.minimum) << componentName(b.bar);
        EXPECT_EQ(EditorState::maximum(b.bar), b.maximum) << componentName(b.bar);
    }
    // All six boxes start unchecked and enabled. The band boxes ckNB and ckSSR only lose their
    // enable state once the other one is checked (see BandModesExcludeEachOther).
    for (CheckBox box : {CheckBox::ckSoftStart, CheckBox::ckInv, CheckBox::ckNB, CheckBox::ckSSR, CheckBox::ckOLpro,
                         CheckBox::ck1}) {
        EXPECT_FALSE(editor.checked(box)) << componentName(box);
        EXPECT_TRUE(editor.enabled(box)) << componentName(box);
    }
    struct Spin {
        SpinEdit edit;
        double value;
    };
    const Spin spins[] = {{SpinEdit::edtL1Time, 1.5}, {SpinEdit::edtL2Time, 5.0},  {SpinEdit::edtL3Time, 10.5},
                          {SpinEdit::edtL1PWM, 60.0}, {SpinEdit::edtL2PWM, 40.0}, {SpinEdit::edtL3PWM, 29.0}};
    // The six spin edits start disabled; only checking ckOLpro enables them, as
    // OverloadProtectionEnablesTheSixEdits shows.
    for (const Spin& s : spins) {
        EXPECT_EQ(editor.value(s.edit), s.value) << componentName(s.edit);
        EXPECT_FALSE(editor.enabled(s.edit)) << componentName(s.edit);
    }
    EXPECT_EQ(editor.lostPpmItem(), 0);
    EXPECT_FALSE(editor.ppmVisible());

    struct Label {
        ValueLabel label;
        const char* text;
    };
    // lbl2 to lbl6 and lbl1 already show their bar's value. lbl13 and lbl12 hold bare captions
    // because the rztr3 and rztr2 texts are written only when those bars change. Worked number for
    // lbl3: PWM position 100 gives 100 / 255 * 100 = 39.2157, shown with one decimal as 39.2 %.
    const Label labels[] = {
        {ValueLabel::lbl1, "PPM Range: 500~2500 us"}, {ValueLabel::lbl2, "Servo Angle: 22"},
        {ValueLabel::lbl3, "PWM Power: 39.2 %"},      {ValueLabel::lbl4, "Damping Factor: 50"},
        {ValueLabel::lbl5, "Sensitivity: High"},      {ValueLabel::lbl6, "Servo Neutral: 0"},
        {ValueLabel::lbl13, "PWM Power:"},            {ValueLabel::lbl12, "ProPTL:"},
    };
    for (const Label& l : labels) EXPECT_EQ(editor.text(l.label), l.text) << componentName(l.label);
}

// A single editor is reused across all cases, and each case touches only its own bar. The second
// block uses a fresh editor so the label texts start from their captions.
TEST(EditorState, TrackBarsClampAndFireOnlyOnChange) {
    EditorState editor;
    // Out-of-range positions are limited.
    struct Case {
        TrackBar bar;
        int set, stored;
    };
    // Each set value outside the static range ends up at the nearer bound. For example,
    // rztrDamping 20 is stored as 50 and 65535 as 600, and rztrNeutral -200 is stored as -127.
    const Case cases[] = {
        {TrackBar::rztrAngle, 0, 1},       {TrackBar::rztrAngle, 300, 255},   {TrackBar::rztrNeutral, -200, -127},
        {TrackBar::rztrNeutral, 128, 127}, {TrackBar::rztrDamping, 20, 50},   {TrackBar::rztrDamping, 65535, 600},
        {TrackBar::rztrPWM, 99, 100},      {TrackBar::rztrSensi, 9, 3},       {TrackBar::rztrPPM, -1, 0},
        {TrackBar::rztr3, 256, 255},       {TrackBar::rztr2, -5, 0},
    };
    for (const Case& c : cases) {
        editor.setPosition(c.bar, c.set);
        EXPECT_EQ(editor.position(c.bar), c.stored) << componentName(c.bar) << " set to " << c.set;
    }

    // Setting the position a bar already has leaves its label alone: rztr2
    // starts at 60 with its design caption.
    EditorState fresh;
    // 60 is rztr2's start position, so this call is not a change and lbl12 keeps its caption.
    fresh.setPosition(TrackBar::rztr2, 60);
    EXPECT_EQ(fresh.text(ValueLabel::lbl12), "ProPTL:");
    fresh.setPosition(TrackBar::rztr3, 100);
    EXPECT_EQ(fresh.text(ValueLabel::lbl13), "PWM Power:");
    // A clamped value equal to the stored one is no change either.
    fresh.setPosition(TrackBar::rztr3, 50);
    EXPECT_EQ(fresh.text(ValueLabel::lbl13), "PWM Power:");
    // The first real change writes the value text; going back writes again.
    fresh.setPosition(TrackBar::rztr3, 101);
    fresh.setPosition(TrackBar::rztr3, 100);
    EXPECT_EQ(fresh.text(ValueLabel::lbl13), "PWM Power: 39.2 %");
}

// A new editor is built for each case, so every set position differs from the start position and
// therefore rewrites the label. rztrPPM 0 and rztrNeutral 0 are start values, so they are left out
// of the table; the neutral case is checked after a change instead.
TEST(EditorState, ValueLabelsFollowTheirBars) {
    struct Case {
        TrackBar bar;
        int position;
        // The separator passed to the constructor becomes the decimal mark in fractional texts,
        // for example PWM 128 gives 128 / 255 * 100 = 50.196, shown as "50.2" or "50,2". The texts
        // are expected to show rztr2 in tenths of a second, so 255 gives 25.5 s and 1 gives 0.1 s.
        char separator;
        const char* text;
    };
    const Case cases[] = {
        {TrackBar::rztrNeutral, -5, '.', "Servo Neutral: -5"},
        {TrackBar::rztrNeutral, 127, '.', "Servo Neutral: 127"},
        {TrackBar::rztrAngle, 255, '.', "Servo Angle: 255"},
        {TrackBar::rztrDamping, 600, '.', "Damping Factor: 600"},
        {TrackBar::rztrPWM, 255, '.', "PWM Power: 100.0 %"},
        {TrackBar::rztrPWM, 128, '.', "PWM Power: 50.2 %"},
        {TrackBar::rztrPWM, 128, ',', "PWM Power: 50,2 %"},
        {TrackBar::rztrSensi, 0, '.', "Sensitivity: Ultra High"},
        {TrackBar::rztrSensi, 2, '.', "Sensitivity: Midium"},
        {TrackBar::rztrSensi, 3, '.', "Sensitivity: Low"},
        {TrackBar::rztrPPM, 1, '.', "PPM Range: 900~2100 us"},
        {TrackBar::rztrPPM, 2, '.', "PPM Range: 1100~1900 us"},
        {TrackBar::rztr3, 255, '.', "PWM Power: 100.0 %"},
        {TrackBar::rztr2, 1, '.', "ProPTL: 0.1 s"},
        {TrackBar::rztr2, 255, ',', "ProPTL: 25,5 s"},
        {TrackBar::rztr2, 0, '.', "ProPTL: 0.0 s"},
    };
    for (const Case& c : cases) {
        EditorState editor(c.separator);
        editor.setPosition(c.bar, c.position);
        // labelOf maps each bar to the label that shows its value, so one lookup covers every row.
        EXPECT_EQ(editor.text(labelOf(c.bar)), c.text) << componentName(c.bar) << " at " << c.position;
    }
    // Neutral back to 0 after a change.
    EditorState editor;
    editor.setPosition(TrackBar::rztrNeutral, -5);
    editor.setPosition(TrackBar::rztrNeutral, 0);
    EXPECT_EQ(editor.text(ValueLabel::lbl6), "Servo Neutral: 0");
}

// setValue stores program values as given, with no clamping to the static range. Here edtL3Time
// 26.01 is above its maximum of 10.5 and edtL1PWM 19.6078 is below its minimum of 29.0. Exact
// double comparison shows the values are not rounded to the step either.
TEST(EditorState, SpinEditsKeepProgramValuesUnlimited) {
    EditorState editor;
    editor.setValue(SpinEdit::edtL1PWM, 19.6078);
    editor.setValue(SpinEdit::edtL3Time, 26.01);
    editor.setValue(SpinEdit::edtL2Time, -1.25);
    EXPECT_EQ(editor.value(SpinEdit::edtL1PWM), 19.6078);
    EXPECT_EQ(editor.value(SpinEdit::edtL3Time), 26.01);
    EXPECT_EQ(editor.value(SpinEdit::edtL2Time), -1.25);
    EXPECT_EQ(EditorState::maximum(SpinEdit::edtL3Time), 10.5);
    EXPECT_EQ(EditorState::minimum(SpinEdit::edtL1PWM), 29.0);
    EXPECT_EQ(EditorState::step(SpinEdit::edtL1Time), 0.2);
    EXPECT_EQ(EditorState::step(SpinEdit::edtL1PWM), 0.1);
}

TEST(EditorState, OverloadProtectionEnablesTheSixEdits) {
    EditorState editor;
    const SpinEdit edits[] = {SpinEdit::edtL1Time, SpinEdit::edtL2Time, SpinEdit::edtL3Time,
                              SpinEdit::edtL1PWM,  SpinEdit::edtL2PWM,  SpinEdit::edtL3PWM};
    // ckOLpro drives the enable state of all six edits together, in both directions.
    editor.setChecked(CheckBox::ckOLpro, true);
    for (SpinEdit edit : edits) EXPECT_TRUE(editor.enabled(edit)) << componentName(edit);
    editor.setChecked(CheckBox::ckOLpro, false);
    for (SpinEdit edit : edits) EXPECT_FALSE(editor.enabled(edit)) << componentName(edit);
}

// The angle after a user switches a band mode on and off again.
TEST(EditorState, BandModesRescaleTheAngle) {
    // start is the angle before the box is checked, on the angle after checking it, and off the
    // angle after unchecking it. The ckNB rows fit halving and then doubling with truncation: 255
    // goes to 127 and back to 254. The ckSSR rows fit factors of 100/247 and 2.47: 100 gives
    // 40.48, truncated to 40, and 40 * 2.47 = 98.8 gives 98. Results below 1 are raised to the
    // angle minimum, so start 1 stays 1 and then becomes 2.
    struct Case {
        CheckBox box;
        int start, on, off;
    };
    const Case cases[] = {
        {CheckBox::ckNB, 22, 11, 22},   {CheckBox::ckNB, 255, 127, 254}, {CheckBox::ckNB, 1, 1, 2},
        {CheckBox::ckSSR, 100, 40, 98}, {CheckBox::ckSSR, 255, 103, 254}, {CheckBox::ckSSR, 1, 1, 2},
        {CheckBox::ckSSR, 2, 1, 2},
    };
    for (const Case& c : cases) {
        EditorState editor;
        editor.setPosition(TrackBar::rztrAngle, c.start);
        editor.setChecked(c.box, true);
        EXPECT_EQ(editor.position(TrackBar::rztrAngle), c.on) << componentName(c.box) << " on at " << c.start;
        EXPECT_EQ(editor.text(ValueLabel::lbl2), "Servo Angle: " + std::to_string(c.on));
        editor.setChecked(c.box, false);
        // Unchecking rescales the current, already scaled angle, not the original start.
        // Truncation at each step is why the round trip from 255 ends at 254.
        EXPECT_EQ(editor.position(TrackBar::rztrAngle), c.off) << componentName(c.box) << " off from " << c.on;
    }
}

// The SSR factors are the nearest 64-bit-mantissa values of 100/247 and 2.47;
// compare every position with the emulated extended product.
TEST(EditorState, SsrRescalingMatchesTheExtendedProductsAtEveryPosition) {
    // The factors come from the same emulated extended arithmetic the comment above names. Each
    // position's expectation is computed by that arithmetic rather than taken from a table.
    const Extended64 onFactor = nearestExtended(100, 247);
    const Extended64 offFactor = nearestExtended(247, 100);
    for (int position = 1; position <= 255; ++position) {
        // Converts the position to the extended format, multiplies by the factor and truncates to
        // an integer. If truncate yields no value, std::optional::value throws
        // std::bad_optional_access, which fails the test.
        const auto scaled = [&](const Extended64& factor) {
            const std::optional<std::uint64_t> value = truncate(multiply(toExtended(std::uint64_t(position)), factor));
            return static_cast<int>(value.value());
        };
        EditorState editor;
        editor.setPosition(TrackBar::rztrAngle, position);
        editor.setChecked(CheckBox::ckSSR, true);
        // The on result is raised to at least 1, the angle minimum. For example, position 2 gives
        // 0.81, truncated to 0 and raised to 1.
        EXPECT_EQ(editor.position(TrackBar::rztrAngle), std::max(1, scaled(onFactor))) << "on at " << position;
        // The angle is reset to the same start position while ckSSR is still checked. This means
        // the off factor is exercised from every position, not from the on result. The off result
        // is capped at 255, so position 200 gives 494, stored as 255.
        editor.setPosition(TrackBar::rztrAngle, position);
        editor.setChecked(CheckBox::ckSSR, false);
        EXPECT_EQ(editor.position(TrackBar::rztrAngle), std::min(255, scaled(offFactor))) << "off at " << position;
    }
}

TEST(EditorState, BandModesExcludeEachOther) {
    struct Case {
        CheckBox first, second;
        const char* rangeText;
    };
    // Each row checks one band mode with the angle at 200 and gives the PPM range text lbl1 must
    // then show. The two modes yield different texts.
    const Case cases[] = {
        {CheckBox::ckNB, CheckBox::ckSSR, "PPM Range: 450~1050 us"},
        {CheckBox::ckSSR, CheckBox::ckNB, "PPM Range: 130~470 us"},
    };
    for (const Case& c : cases) {
        EditorState editor;
        editor.setPosition(TrackBar::rztrAngle, 200);
        editor.setChecked(c.first, true);
        // Checking one band box disables the other.
        EXPECT_FALSE(editor.enabled(c.second)) << componentName(c.first);
        EXPECT_TRUE(editor.enabled(c.first));
        EXPECT_EQ(editor.text(ValueLabel::lbl1), c.rangeText);
        // The angle is captured so the refused check below can be shown to leave it unchanged.
        const int angle = editor.position(TrackBar::rztrAngle);

        // Code that checks the other box anyway is refused by its handler,
        // which leaves everything else as it was.
        editor.setChecked(c.second, true);
        EXPECT_FALSE(editor.checked(c.second)) << componentName(c.second);
        EXPECT_TRUE(editor.checked(c.first));
        EXPECT_EQ(editor.position(TrackBar::rztrAngle), angle);
        EXPECT_EQ(editor.text(ValueLabel::lbl1), c.rangeText);

        // Switching the mode off enables the other box and shows the PPM range again.
        editor.setChecked(c.first, false);
        EXPECT_TRUE(editor.enabled(c.second));
        EXPECT_EQ(editor.text(ValueLabel::lbl1), "PPM Range: 500~2500 us");
        // Unchecking restores the default range text, while the PPM display stays hidden
        // throughout.
        EXPECT_FALSE(editor.ppmVisible());
    }
}

}  // namespace
}  // namespace ps::params
