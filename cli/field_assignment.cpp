/*
 * Parses FIELD=VALUE arguments of the set command and applies them to the editor state.
 * parseAssignment finds the field in kFields by its lower-cased name, checks the value against the
 * field's kind and the editor's own limits, and stores either a position (bars, check boxes,
 * lists) or a double (spin edits). applyAssignment then checks that the field is on the servo
 * family's page and sets the matching control, refusing when the editor has that control disabled.
 * Every refusal is a UsageError that quotes the field's "takes" text.
 */
#include "cli/field_assignment.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "cli/cli_error.h"
#include "params/value_labels.h"

namespace ps::cli {

namespace {

using params::CheckBox;
using params::EditorPage;
using params::EditorState;
using params::SpinEdit;
using params::TrackBar;

// The kind chooses both the parser in parseAssignment and the kind of control applyAssignment
// sets.
enum class Kind { wholeNumber, pwmPosition, sensitivity, onOff, lostSignal, levelTime, levelPwm, proPtl };
// both: the field exists on either page, but trackBarOf and checkBoxOf map it to a different
// control for each family.
enum class Pages { familyA, familyB, both };

struct FieldRule {
    Field field;
    const char* name;
    Kind kind;
    Pages pages;
    const char* takes;  // what the field takes, for messages and help
};

// specOf indexes this table by the Field's numeric value, so the entries must keep the order of
// the Field enumerators, with exactly one entry for each.
constexpr std::array<FieldRule, 18> kFields{{
    {Field::angle, "angle", Kind::wholeNumber, Pages::familyA, "a whole number from 1 to 255"},
    {Field::neutral, "neutral", Kind::wholeNumber, Pages::familyA, "a whole number from -127 to 127"},
    {Field::damping, "damping", Kind::wholeNumber, Pages::familyA, "a whole number from 50 to 600"},
    {Field::pwm, "pwm", Kind::pwmPosition, Pages::both,
     "the bar position, a whole number from 100 to 255, or a percentage the bar shows, e.g. 39.2%"},
    {Field::sensitivity, "sensitivity", Kind::sensitivity, Pages::familyA, "ultra-high, high, midium or low"},
    {Field::softStart, "soft-start", Kind::onOff, Pages::familyA, "on or off"},
    {Field::inversion, "inversion", Kind::onOff, Pages::both, "on or off"},
    {Field::narrowBand, "narrow-band", Kind::onOff, Pages::familyA, "on or off"},
    {Field::sanwaSsr, "sanwa-ssr", Kind::onOff, Pages::familyA, "on or off"},
    {Field::lostSignal, "lost-signal", Kind::lostSignal, Pages::familyA, "release, keep or neutral"},
    {Field::overload, "overload", Kind::onOff, Pages::familyA, "on or off"},
    {Field::level1Time, "level1-time", Kind::levelTime, Pages::familyA, "seconds from 0.0 to 10.5, one decimal at most"},
    {Field::level2Time, "level2-time", Kind::levelTime, Pages::familyA, "seconds from 0.0 to 10.5, one decimal at most"},
    {Field::level3Time, "level3-time", Kind::levelTime, Pages::familyA, "seconds from 0.0 to 10.5, one decimal at most"},
    {Field::level1Pwm, "level1-pwm", Kind::levelPwm, Pages::familyA, "percent from 29.0 to 100.0, one decimal at most"},
    {Field::level2Pwm, "level2-pwm", Kind::levelPwm, Pages::familyA, "percent from 29.0 to 100.0, one decimal at most"},
    {Field::level3Pwm, "level3-pwm", Kind::levelPwm, Pages::familyA, "percent from 29.0 to 100.0, one decimal at most"},
    {Field::proptl, "proptl", Kind::proPtl, Pages::familyB, "seconds from 0.0 to 25.5, one decimal at most"},
}};

const FieldRule& specOf(Field field) { return kFields[static_cast<std::size_t>(field)]; }

// A familyA rule matches only a FamilyA page, and a familyB rule only the other page: proptl on
// FamilyA compares false == true and is refused.
bool onPage(const FieldRule& rule, EditorPage family) {
    return rule.pages == Pages::both || (rule.pages == Pages::familyA) == (family == EditorPage::FamilyA);
}

// A name's index in its array is the position that gets stored, so the order of the names must
// follow the editor's items.
constexpr std::array<const char*, 4> kSensitivityNames{"ultra-high", "high", "midium", "low"};
constexpr std::array<const char*, 3> kLostSignalNames{"release", "keep", "neutral"};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char keeps std::tolower from receiving a negative char value, which it
    // does not accept.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return lower;
}

std::string allFieldNames() {
    std::string list;
    for (const FieldRule& rule : kFields) list += (list.empty() ? "" : ", ") + std::string(rule.name);
    return list;
}

// The names of the fields of `family`'s page.
std::string fieldNameList(EditorPage family) {
    std::string list;
    for (const FieldRule& rule : kFields) {
        if (!onPage(rule, family)) continue;
        if (!list.empty()) list += ", ";
        list += rule.name;
    }
    return list;
}

// For example: "angle=300 is out of range: angle takes a whole number from 1 to 255."
[[noreturn]] void refuse(const FieldRule& rule, std::string_view argument, std::string_view problem) {
    throw UsageError(std::string(argument) + " " + std::string(problem) + ": " + rule.name + " takes " + rule.takes +
                     ".");
}

// A whole decimal number of at most 6 digits with an optional sign.
std::optional<long> wholeNumber(std::string_view text) {
    // Accepts "5", "+5" and "-5" but rejects "", "-" and "1234567"; the six-digit limit keeps the
    // value well inside a long.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long value = 0;
    for (const char digit : digits) value = value * 10 + (digit - '0');
    return negative ? -value : value;
}

// A non-negative number with one decimal at most ("1", "1.5"): its value in
// tenths, and the double the spin edit would hold for the typed text.
struct Tenths {
    long tenths;
    double value;
};
enum class DecimalProblem { none, notANumber, tooManyDecimals };

// "10.5" gives whole "10" and fraction "5", so 105 tenths and 10.5; "1." and ".5" are not numbers,
// and "1.25" has too many decimals. Without a point, substr(0, npos) takes the whole text.
DecimalProblem oneDecimal(std::string_view text, Tenths& result) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto isDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 6 || !isDigits(whole) || !isDigits(fraction) ||
        (point != std::string_view::npos && fraction.empty())) {
        return DecimalProblem::notANumber;
    }
    if (fraction.size() > 1) return DecimalProblem::tooManyDecimals;
    long tenths = 0;
    for (const char digit : whole) tenths = tenths * 10 + (digit - '0');
    tenths = tenths * 10 + (fraction.empty() ? 0 : fraction.front() - '0');
    // Both operands are exact, so the quotient is the decimal correctly rounded.
    result = {tenths, static_cast<double>(tenths) / 10.0};
    return DecimalProblem::none;
}

// Drops at most one trailing unit character: "2.5s" becomes "2.5", while "2.5ss" keeps one "s" and
// then fails as not a number.
std::string_view withoutUnit(std::string_view text, std::string_view units) {
    if (!text.empty() && units.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

// `lowest` and `highest` are in tenths. Since refuse never returns, the switch's cases cannot fall
// through.
Tenths tenthsInRange(const FieldRule& rule, std::string_view argument, std::string_view text, long lowest,
                     long highest) {
    Tenths number{};
    switch (oneDecimal(text, number)) {
    case DecimalProblem::notANumber:
        refuse(rule, argument, "is not a number");
    case DecimalProblem::tooManyDecimals:
        refuse(rule, argument, "has more than one decimal");
    case DecimalProblem::none:
        break;
    }
    if (number.tenths < lowest || number.tenths > highest) refuse(rule, argument, "is out of range");
    return number;
}

// The tenths of a percent the PWM bar shows at `position`.
long pwmTenthsAt(int position) {
    // The number lies between ": " and the trailing " %"; a label that does not parse gives -1,
    // which no typed percentage (0 to 1000 tenths) can match.
    const std::string label = params::pwmLabel(position, '.');
    // "PWM Power: 39.2 %"
    const std::size_t start = label.find(": ") + 2;
    const std::string number = label.substr(start, label.size() - 2 - start);
    Tenths tenths{};
    return oneDecimal(number, tenths) == DecimalProblem::none ? tenths.tenths : -1;
}

// For non-negative tenths, 392 becomes "39.2".
std::string tenthsText(long tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

// The tenths of a percent the PWM bar's label shows at each position, from
// the label itself, made once.
const std::vector<long>& pwmTenthsShown() {
    // The table is indexed by position minus the bar's minimum; a static local is initialised once
    // even when several adapter threads parse at the same time.
    static const std::vector<long> shown = [] {
        std::vector<long> tenths;
        for (int position = EditorState::minimum(TrackBar::rztrPWM); position <= EditorState::maximum(TrackBar::rztrPWM);
             ++position) {
            tenths.push_back(pwmTenthsAt(position));
        }
        return tenths;
    }();
    return shown;
}

int pwmPositionOf(const FieldRule& rule, std::string_view argument, std::string_view value) {
    const int lowest = EditorState::minimum(TrackBar::rztrPWM);
    const int highest = EditorState::maximum(TrackBar::rztrPWM);
    // A percentage must be one the bar actually shows: the first position showing exactly that
    // value is taken; otherwise the error names the nearest one, and a tie keeps the lower
    // position because the test is a strict <.
    if (!value.empty() && value.back() == '%') {
        // 0 to 1000 tenths is 0.0% to 100.0%, checked before the bar's table is searched.
        const Tenths wanted = tenthsInRange(rule, argument, value.substr(0, value.size() - 1), 0, 1000);
        const std::vector<long>& shown = pwmTenthsShown();
        const auto at = [&](int position) { return shown[static_cast<std::size_t>(position - lowest)]; };
        int nearest = lowest;
        for (int position = lowest; position <= highest; ++position) {
            if (at(position) == wanted.tenths) return position;
            if (std::labs(at(position) - wanted.tenths) < std::labs(at(nearest) - wanted.tenths)) nearest = position;
        }
        throw UsageError(std::string(argument) + " is no percentage the PWM bar shows (nearest: " +
                         tenthsText(at(nearest)) + "% at position " + std::to_string(nearest) + "): pwm takes " +
                         rule.takes + ".");
    }
    // Without a '%' the value is a bar position itself, checked against the bar's minimum and
    // maximum.
    const std::optional<long> position = wholeNumber(value);
    if (!position) refuse(rule, argument, "is not a whole number or a percentage");
    if (*position < lowest || *position > highest) refuse(rule, argument, "is out of range");
    return static_cast<int>(*position);
}

template <std::size_t Count>
int nameIndex(const FieldRule& rule, std::string_view argument, std::string_view value,
              const std::array<const char*, Count>& names) {
    // Matching ignores case, so "HIGH" gives index 1.
    const std::string lower = lowerCase(value);
    for (std::size_t index = 0; index < Count; ++index) {
        if (lower == names[index]) return static_cast<int>(index);
    }
    refuse(rule, argument, "is not a choice");
}

int onOffState(const FieldRule& rule, std::string_view argument, std::string_view value) {
    const std::string lower = lowerCase(value);
    // Besides on and off, true/false, yes/no and 1/0 are accepted in any case.
    if (lower == "on" || lower == "true" || lower == "yes" || lower == "1") return 1;
    if (lower == "off" || lower == "false" || lower == "no" || lower == "0") return 0;
    refuse(rule, argument, "is not on or off");
}

TrackBar trackBarOf(Field field, EditorPage family) {
    switch (field) {
    case Field::angle: return TrackBar::rztrAngle;
    case Field::neutral: return TrackBar::rztrNeutral;
    case Field::damping: return TrackBar::rztrDamping;
    case Field::sensitivity: return TrackBar::rztrSensi;
    case Field::proptl: return TrackBar::rztr2;
    // Reached for pwm, whose bar differs between the two families.
    default: return family == EditorPage::FamilyA ? TrackBar::rztrPWM : TrackBar::rztr3;
    }
}

CheckBox checkBoxOf(Field field, EditorPage family) {
    switch (field) {
    case Field::softStart: return CheckBox::ckSoftStart;
    case Field::narrowBand: return CheckBox::ckNB;
    case Field::sanwaSsr: return CheckBox::ckSSR;
    case Field::overload: return CheckBox::ckOLpro;
    // Reached for inversion, whose check box differs between the two families.
    default: return family == EditorPage::FamilyA ? CheckBox::ckInv : CheckBox::ck1;
    }
}

SpinEdit spinEditOf(Field field) {
    switch (field) {
    case Field::level1Time: return SpinEdit::edtL1Time;
    case Field::level2Time: return SpinEdit::edtL2Time;
    case Field::level3Time: return SpinEdit::edtL3Time;
    case Field::level1Pwm: return SpinEdit::edtL1PWM;
    case Field::level2Pwm: return SpinEdit::edtL2PWM;
    // Reached for level3-pwm; this function is only called for the level kinds.
    default: return SpinEdit::edtL3PWM;
    }
}

}  // namespace

// The text is split at the first '=', so a value may itself contain '='. The name ignores case,
// while the error message repeats it as typed.
FieldAssignment parseAssignment(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) {
        throw UsageError("'" + std::string(argument) +
                         "' is not FIELD=VALUE (for example angle=100). See program-software-cli set --help.");
    }
    const std::string name = lowerCase(argument.substr(0, equals));
    const std::string_view value = argument.substr(equals + 1);
    const auto found = std::find_if(kFields.begin(), kFields.end(),
                                    [&](const FieldRule& rule) { return name == rule.name; });
    if (found == kFields.end()) {
        throw UsageError("Unknown field '" + std::string(argument.substr(0, equals)) +
                         "'. Fields: " + allFieldNames() +
                         ". See program-software-cli set --help.");
    }
    const FieldRule& rule = *found;
    FieldAssignment assignment;
    assignment.field = rule.field;
    assignment.argument = std::string(argument);
    // "angle=" is refused here, before its kind is looked at.
    if (value.empty()) refuse(rule, argument, "has no value");

    switch (rule.kind) {
    case Kind::wholeNumber: {
        // Every wholeNumber field is on FamilyA only, so its limits are taken from that page's
        // bar.
        const TrackBar bar = trackBarOf(rule.field, EditorPage::FamilyA);
        const std::optional<long> number = wholeNumber(value);
        if (!number) refuse(rule, argument, "is not a whole number");
        if (*number < EditorState::minimum(bar) || *number > EditorState::maximum(bar)) {
            refuse(rule, argument, "is out of range");
        }
        assignment.position = static_cast<int>(*number);
        break;
    }
    case Kind::pwmPosition:
        assignment.position = pwmPositionOf(rule, argument, value);
        break;
    case Kind::sensitivity:
        assignment.position = nameIndex(rule, argument, value, kSensitivityNames);
        break;
    case Kind::onOff:
        assignment.position = onOffState(rule, argument, value);
        break;
    case Kind::lostSignal:
        assignment.position = nameIndex(rule, argument, value, kLostSignalNames);
        break;
    case Kind::levelTime:
    case Kind::levelPwm: {
        const SpinEdit edit = spinEditOf(rule.field);
        // The spin edits' limits are doubles; rounding them to tenths lets the range check compare
        // integers, so 10.5 becomes 105.
        const auto tenthsOf = [](double limit) { return std::lround(limit * 10.0); };
        const bool time = rule.kind == Kind::levelTime;
        // The stored value is the double made from the tenths, so "2.5s" stores 2.5.
        assignment.value = tenthsInRange(rule, argument, withoutUnit(value, time ? "sS" : "%"),
                                         tenthsOf(EditorState::minimum(edit)), tenthsOf(EditorState::maximum(edit)))
                               .value;
        break;
    }
    case Kind::proPtl:
        // The proptl bar's position counts tenths of a second: "2.5" is position 25, so the bar's
        // own limits serve directly as the range in tenths.
        assignment.position = static_cast<int>(
            tenthsInRange(rule, argument, withoutUnit(value, "sS"), EditorState::minimum(TrackBar::rztr2),
                          EditorState::maximum(TrackBar::rztr2))
                .tenths);
        break;
    }
    return assignment;
}

// Assignments are applied one at a time to the same editor, so a check box changed by an earlier
// one already enables or disables the controls a later one needs; the messages below ask for that
// order.
void applyAssignment(EditorState& editor, EditorPage family, const FieldAssignment& assignment) {
    const FieldRule& rule = specOf(assignment.field);
    if (!onPage(rule, family)) {
        const char* letter = family == EditorPage::FamilyA ? "A" : "B";
        throw UsageError(std::string(rule.name) + " is not a setting of a Family" + letter + " servo; its settings are " +
                         fieldNameList(family) + ". Nothing was written.");
    }
    switch (rule.kind) {
    case Kind::wholeNumber:
    case Kind::pwmPosition:
    case Kind::sensitivity:
    case Kind::proPtl:
        editor.setPosition(trackBarOf(rule.field, family), assignment.position);
        return;
    case Kind::onOff: {
        const CheckBox box = checkBoxOf(rule.field, family);
        const bool checked = assignment.position != 0;
        // A box that is already in the wanted state returns before the enabled check, so asking
        // for the state it already has is not refused.
        if (editor.checked(box) == checked) return;
        if (!editor.enabled(box)) {
            // A disabled SANWA SSR box is reported as blocked by Narrow Band, and any other
            // disabled box as blocked by SANWA SSR.
            const bool ssr = box == CheckBox::ckSSR;
            throw UsageError(std::string(rule.name) + " cannot be switched while " +
                             (ssr ? "Narrow Band" : "SANWA SSR") + " is on (the editor disables it): put " +
                             (ssr ? "narrow-band=off" : "sanwa-ssr=off") + " before it. Nothing was written.");
        }
        editor.setChecked(box, checked);
        return;
    }
    case Kind::lostSignal:
        editor.setLostPpmItem(assignment.position);
        return;
    case Kind::levelTime:
    case Kind::levelPwm: {
        const SpinEdit edit = spinEditOf(rule.field);
        // A level spin edit that the editor disables is refused with a message telling the user to
        // switch overload on first.
        if (!editor.enabled(edit)) {
            throw UsageError(std::string(rule.name) +
                             " cannot be set while Over Load Protection is off (the editor disables it): put "
                             "overload=on before it. Nothing was written.");
        }
        editor.setValue(edit, assignment.value);
        return;
    }
    }
}

// One line per field, in table order; fields on FamilyA's page only carry no note about the
// family.
std::string fieldHelp() {
    std::string help;
    for (const FieldRule& rule : kFields) {
        help += "  " + std::string(rule.name) + ": " + rule.takes + (rule.pages == Pages::both ? " (FamilyA and B)" : rule.pages == Pages::familyB ? " (FamilyB)" : "") +
                "\n";
    }
    return help;
}

}  // namespace ps::cli
