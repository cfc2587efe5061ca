// The demonstration servo seen through the editor's own decoder: what the
// demo mode shows must be what it promises.

#include "sim/demo_servo.h"

#include <gtest/gtest.h>

#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "params/param_block.h"

namespace ps::sim {
namespace {

using params::CheckBox;
using params::SpinEdit;
using params::TrackBar;

// One expected decoding: the block, plus the slider positions, check box states and lost-signal
// list item the editor must show for it.
struct DecodedCase {
    const char* name;
    ServoBlock block;
    int angle, neutral, damping, pwm, sensitivity, ppm;
    bool softStart, invert, overload;
    int lostPpmItem;
};

// The two blocks differ in most sliders, in soft start, invert and overload protection, and in the
// lost-signal item. The name and production date checks below hold for both.
const DecodedCase kDecodedCases[] = {
    {"Current", demoServoBlock(), 120, 6, 220, 200, 1, 1, true, true, true, 1},
    {"Factory", demoFactoryBlock(), 100, 0, 300, 255, 1, 0, false, false, false, 0},
};

class DemoServo : public ::testing::TestWithParam<DecodedCase> {};

TEST_P(DemoServo, DecodesToTheAdvertisedSettings) {
    const DecodedCase& param = GetParam();
    params::EditorState editor;
    // Decodes the raw block into editor state as the editor's own display does, so the positions
    // read back below are what the demo mode shows.
    params::ShowParamsFamilyA(editor, param.block.data());

    EXPECT_EQ(editor.position(TrackBar::rztrAngle), param.angle);
    EXPECT_EQ(editor.position(TrackBar::rztrNeutral), param.neutral);
    EXPECT_EQ(editor.position(TrackBar::rztrDamping), param.damping);
    EXPECT_EQ(editor.position(TrackBar::rztrPWM), param.pwm);
    EXPECT_EQ(editor.position(TrackBar::rztrSensi), param.sensitivity);
    EXPECT_EQ(editor.position(TrackBar::rztrPPM), param.ppm);
    EXPECT_EQ(editor.checked(CheckBox::ckSoftStart), param.softStart);
    EXPECT_EQ(editor.checked(CheckBox::ckInv), param.invert);
    // The two check boxes not in the table are expected cleared for both blocks.
    EXPECT_FALSE(editor.checked(CheckBox::ckNB));
    EXPECT_FALSE(editor.checked(CheckBox::ckSSR));
    EXPECT_EQ(editor.checked(CheckBox::ckOLpro), param.overload);
    EXPECT_EQ(editor.lostPpmItem(), param.lostPpmItem);
    EXPECT_EQ(params::servoNameText(param.block.data()), "SVA-1509");
    EXPECT_EQ(params::productionDateText(param.block.data()), "2021/3/7");
    EXPECT_TRUE(params::productionDateRule(param.block.data()));
}

INSTANTIATE_TEST_SUITE_P(Blocks, DemoServo, ::testing::ValuesIn(kDecodedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DemoServo, OverloadLevelsShowAsTheEditorsDefaults) {
    params::EditorState editor;
    params::ShowParamsFamilyA(editor, demoServoBlock().data());
    EXPECT_NEAR(editor.value(SpinEdit::edtL1PWM), 60.0, 0.05);
    EXPECT_NEAR(editor.value(SpinEdit::edtL2PWM), 40.0, 0.05);
    EXPECT_NEAR(editor.value(SpinEdit::edtL3PWM), 29.0, 0.05);
    // The time bytes are what the editor writes for 1.5 s, 5.0 s and 10.5 s.
    EXPECT_NEAR(editor.value(SpinEdit::edtL1Time), 14 * 0.102, 1e-9);
    // Each time byte counts 0.102 s: 14, 49 and 102 give 1.428, 4.998 and 10.404 s.
    EXPECT_NEAR(editor.value(SpinEdit::edtL2Time), 49 * 0.102, 1e-9);
    EXPECT_NEAR(editor.value(SpinEdit::edtL3Time), 102 * 0.102, 1e-9);
}

TEST(DemoServo, EditorWritesTheCurrentBlockBackUnchanged) {
    const ServoBlock original = demoServoBlock();
    params::EditorState editor;
    params::ShowParamsFamilyA(editor, original.data());
    ServoBlock written = original;
    // Collecting writes every field back from the editor. Equality with the original shows that
    // decoding and re-encoding the current block lose nothing.
    params::CollectParamsFamilyA(editor, written.data());
    EXPECT_EQ(written, original);
}

}  // namespace
}  // namespace ps::sim
