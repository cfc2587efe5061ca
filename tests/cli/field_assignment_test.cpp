// FIELD=VALUE arguments: what they parse to, and how they reach the editor.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli_error.h"
#include "cli/field_assignment.h"
#include "params/editor_state.h"

namespace ps::cli {
namespace {

using params::CheckBox;
using params::EditorPage;
using params::EditorState;
using params::SpinEdit;
using params::TrackBar;

// One parse case: the argument, the field it names, and either the integer control position or,
// for spin-edit fields, the value. The unused one of the two stays zero.
struct ParsedCase {
    const char* argument;
    Field field;
    int position;
    double value;
};

void PrintTo(const ParsedCase& item, std::ostream* out) { *out << item.argument; }

class ParseAssignmentTest : public ::testing::TestWithParam<ParsedCase> {};

// parseAssignment turns FIELD=VALUE into the control's raw setting. Field names ignore case, as
// "ANGLE" shows, and a number may carry a + or - sign.
TEST_P(ParseAssignmentTest, GivesTheControlsValue) {
    const ParsedCase& expected = GetParam();
    const FieldAssignment parsed = parseAssignment(expected.argument);
    EXPECT_EQ(parsed.field, expected.field);
    EXPECT_EQ(parsed.position, expected.position);
    EXPECT_EQ(parsed.value, expected.value);
}

// Percentages map back to bar positions: 39.2% gives 100 and 100% gives 255, since 100/255 is
// 39.2%. Choice names such as sensitivity and lost-signal give the index of the choice. ProPTL
// seconds become tenths, so 0.1 gives 1 and 25.5 gives 255. Level times and PWM keep their number
// and may carry an s or % unit.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseAssignmentTest,
    ::testing::Values(ParsedCase{"angle=1", Field::angle, 1, 0.0}, ParsedCase{"ANGLE=255", Field::angle, 255, 0.0},
                      ParsedCase{"neutral=-127", Field::neutral, -127, 0.0},
                      ParsedCase{"neutral=+6", Field::neutral, 6, 0.0},
                      ParsedCase{"damping=600", Field::damping, 600, 0.0},
                      ParsedCase{"pwm=100", Field::pwm, 100, 0.0},
                      // Percentages as the bar's label shows them.
                      ParsedCase{"pwm=39.2%", Field::pwm, 100, 0.0}, ParsedCase{"pwm=78.4%", Field::pwm, 200, 0.0},
                      ParsedCase{"pwm=100%", Field::pwm, 255, 0.0},
                      ParsedCase{"sensitivity=Ultra-High", Field::sensitivity, 0, 0.0},
                      ParsedCase{"sensitivity=midium", Field::sensitivity, 2, 0.0},
                      ParsedCase{"soft-start=on", Field::softStart, 1, 0.0},
                      ParsedCase{"narrow-band=off", Field::narrowBand, 0, 0.0},
                      ParsedCase{"lost-signal=neutral", Field::lostSignal, 2, 0.0},
                      ParsedCase{"level1-time=10.5", Field::level1Time, 0, 10.5},
                      ParsedCase{"level2-time=0.2s", Field::level2Time, 0, 0.2},
                      ParsedCase{"level3-pwm=29", Field::level3Pwm, 0, 29.0},
                      ParsedCase{"level1-pwm=60.0%", Field::level1Pwm, 0, 60.0},
                      ParsedCase{"proptl=0.1", Field::proptl, 1, 0.0}, ParsedCase{"proptl=25.5", Field::proptl, 255, 0.0}),
    [](const ::testing::TestParamInfo<ParsedCase>& info) { return std::to_string(info.index); });

// Each of these throws UsageError: exponents, hex, doubled signs, and percentages with more digits
// than the label shows. So do bare or trailing points, negative times, commas, choices not in the
// list, and an empty field name.
TEST(ParseAssignment, RefusesWhatTheEditorCannotTake) {
    for (const char* argument : {"angle=1e2", "angle=0x10", "neutral=--1", "pwm=39.25%", "pwm=%",
                                 "level1-time=.5", "level1-time=1.", "level1-time=-0.2", "proptl=1,5",
                                 "lost-signal=hold", "=5"}) {
        EXPECT_THROW(parseAssignment(argument), UsageError) << argument;
    }
}

// Turning narrow band on halves the angle position, as a click in the editor does (22 to 11), and
// turning it off doubles it back. Setting the state the box already has is no click, so the angle
// is not halved twice.
TEST(ApplyAssignment, BandSwitchRescalesTheAngleAsAClickDoes) {
    EditorState editor;  // angle 22
    applyAssignment(editor, EditorPage::FamilyA, parseAssignment("narrow-band=on"));
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 11);
    applyAssignment(editor, EditorPage::FamilyA, parseAssignment("narrow-band=on"));  // no change: no click
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 11);
    applyAssignment(editor, EditorPage::FamilyA, parseAssignment("narrow-band=off"));
    EXPECT_EQ(editor.position(TrackBar::rztrAngle), 22);
}

// With narrow band checked, the SSR box and the level PWM edits are disabled. Setting them throws,
// and the editor still equals its earlier copy, so a refused assignment changes nothing.
TEST(ApplyAssignment, DisabledControlsAreRefusedAndLeaveTheEditorAsItWas) {
    EditorState editor;
    editor.setChecked(CheckBox::ckNB, true);
    const EditorState before = editor;
    EXPECT_THROW(applyAssignment(editor, EditorPage::FamilyA, parseAssignment("sanwa-ssr=on")), UsageError);
    EXPECT_THROW(applyAssignment(editor, EditorPage::FamilyA, parseAssignment("level1-pwm=50")), UsageError);
    EXPECT_EQ(editor, before);
    // Asking a disabled box for the state it has changes nothing and is fine.
    EXPECT_NO_THROW(applyAssignment(editor, EditorPage::FamilyA, parseAssignment("sanwa-ssr=off")));

    // Turning overload protection on enables the level edits, so the same level assignment is then
    // accepted.
    applyAssignment(editor, EditorPage::FamilyA, parseAssignment("overload=on"));
    applyAssignment(editor, EditorPage::FamilyA, parseAssignment("level1-pwm=50"));
    EXPECT_EQ(editor.value(SpinEdit::edtL1PWM), 50.0);
}

// On the second family, shared names reach that family's own controls: pwm goes to rztr3,
// inversion to ck1, and proptl to rztr2 in tenths (6.1 becomes 61).
TEST(ApplyAssignment, SharedFieldsReachTheSecondFamilysControls) {
    EditorState editor;
    applyAssignment(editor, EditorPage::FamilyB, parseAssignment("pwm=200"));
    applyAssignment(editor, EditorPage::FamilyB, parseAssignment("inversion=on"));
    applyAssignment(editor, EditorPage::FamilyB, parseAssignment("proptl=6.1"));
    EXPECT_EQ(editor.position(TrackBar::rztr3), 200);
    EXPECT_TRUE(editor.checked(CheckBox::ck1));
    EXPECT_EQ(editor.position(TrackBar::rztr2), 61);
    // The first family's controls are untouched.
    EXPECT_EQ(editor.position(TrackBar::rztrPWM), 100);
    EXPECT_FALSE(editor.checked(CheckBox::ckInv));
}

}  // namespace
}  // namespace ps::cli
