#pragma once
// The FIELD=VALUE arguments of the set command: parsed and checked against
// the editor's ranges before anything is sent to a servo, then applied to the
// editor as a user would change its controls, in the order given. Check boxes
// go through their click handlers, so switching a band mode rescales the
// angle as it does in the window; a control the window shows disabled at that
// moment cannot be changed.
//
// Values: whole numbers for angle (1..255), neutral (-127..127), damping
// (50..600); pwm as the bar position (100..255) or a percentage the bar shows
// ("78.4%"); sensitivity ultra-high, high, midium, low; on/off for the check
// boxes; lost-signal release, keep, neutral; the overload level times in
// seconds (0.0..10.5) and PWM levels in percent (29.0..100.0) and proptl in
// seconds (0.0..25.5), with one decimal at most, as the spin edits take them.

#include <string>
#include <string_view>

#include "params/editor_state.h"
#include "params/params_front_end.h"

namespace ps::cli {

enum class Field {
    angle,
    neutral,
    damping,
    pwm,
    sensitivity,
    softStart,
    inversion,
    narrowBand,
    sanwaSsr,
    lostSignal,
    overload,
    level1Time,
    level2Time,
    level3Time,
    level1Pwm,
    level2Pwm,
    level3Pwm,
    proptl,
};

struct FieldAssignment {
    Field field = Field::angle;
    std::string argument;  // as given, for messages
    // Track bar position, drop-down item, or check state (0 / 1).
    int position = 0;
    // Spin edit value, as the edit would hold the typed text.
    double value = 0.0;
};

// Parses one "FIELD=VALUE". Throws UsageError saying what is wrong and what
// the field takes.
FieldAssignment parseAssignment(std::string_view argument);

// Applies one assignment to `family`'s page of `editor`. Throws UsageError
// when the field is not on that page or its control is disabled now (and the
// assignment would change it); the editor is then unchanged.
void applyAssignment(params::EditorState& editor, params::EditorPage family, const FieldAssignment& assignment);

// "name: what it takes" lines of every field, for the help text.
std::string fieldHelp();

}  // namespace ps::cli
