/*
 * Turns an editor page's state into SettingLine entries, each pairing the text the window shows
 * with a value for JSON, and folds those entries into one JSON object with camelCase keys.
 * familyASettings and familyBSettings read the editor's track bar positions, value label texts,
 * check boxes, lost-signal item and spin edits. listSettings picks one of them by page.
 * settingsObject passes each entry's key through jsonKey, so the JSON object uses the same names
 * as the listing, converted to camelCase.
 */
#include "cli/settings_listing.h"

#include <array>
#include <string>

#include "params/value_labels.h"

namespace ps::cli {

namespace {

using params::CheckBox;
using params::EditorState;
using params::SpinEdit;
using params::TrackBar;
using params::ValueLabel;

// Keys of rztrSensi's positions 0..3, as the set command takes them.
constexpr std::array<const char*, 4> kSensitivityKeys{"ultra-high", "high", "midium", "low"};
// Keys of cbbLostPPM's items 0..2.
constexpr std::array<const char*, 3> kLostSignalKeys{"release", "keep", "neutral"};

std::string onOff(bool on) { return on ? "on" : "off"; }

// The number a one-decimal display shows, as a JSON number.
double displayedNumber(double value) {
    // The value is formatted with '.' rather than the editor's separator and then parsed back, so
    // the JSON number matches the rounded one-decimal text rather than the unrounded value; if
    // parsing yields nothing, the raw value is kept.
    return params::parseOneDecimal(params::formatOneDecimal(value, '.')).value_or(value);
}

SettingLine checkBoxLine(const EditorState& editor, const char* key, const char* caption, CheckBox box) {
    // The text shows "on" or "off" after the caption, while the JSON value is the box's bool.
    return {key, std::string(caption) + ": " + onOff(editor.checked(box)), editor.checked(box)};
}

std::vector<SettingLine> familyASettings(const EditorState& editor) {
    std::vector<SettingLine> lines;
    const int sensitivity = editor.position(TrackBar::rztrSensi);
    // Each bar's line pairs its value label's text with the bar's raw position as the JSON value,
    // so JSON carries the position rather than the number the label prints.
    lines.push_back({"angle", editor.text(ValueLabel::lbl2), editor.position(TrackBar::rztrAngle)});
    lines.push_back({"neutral", editor.text(ValueLabel::lbl6), editor.position(TrackBar::rztrNeutral)});
    lines.push_back({"damping", editor.text(ValueLabel::lbl4), editor.position(TrackBar::rztrDamping)});
    lines.push_back({"pwm", editor.text(ValueLabel::lbl3), editor.position(TrackBar::rztrPWM)});
    // Positions 0..3 map to the key the set command takes; any other position goes into JSON as
    // its plain number instead of indexing past the array.
    lines.push_back({"sensitivity", editor.text(ValueLabel::lbl5),
                     sensitivity >= 0 && sensitivity < 4 ? kSensitivityKeys[static_cast<std::size_t>(sensitivity)]
                                                         : nlohmann::json(sensitivity)});
    // lbl1 is hidden in the window, but it names the accepted pulse range
    // that a WRITE puts into the block.
    const std::string& range = editor.text(ValueLabel::lbl1);
    const std::string rangePrefix = "PPM Range: ";
    // The JSON value drops the "PPM Range: " prefix when the label has it, so "PPM Range: X" gives
    // "X"; a label without the prefix is passed whole.
    lines.push_back({"ppm-range", range,
                     range.starts_with(rangePrefix) ? range.substr(rangePrefix.size()) : range});
    lines.push_back(checkBoxLine(editor, "soft-start", "Soft Start", CheckBox::ckSoftStart));
    lines.push_back(checkBoxLine(editor, "inversion", "Inversion", CheckBox::ckInv));
    lines.push_back(checkBoxLine(editor, "narrow-band", "Narrow Band", CheckBox::ckNB));
    lines.push_back(checkBoxLine(editor, "sanwa-ssr", "SANWA SSR", CheckBox::ckSSR));

    const int item = editor.lostPpmItem();
    // An item outside the list shows "?" in the text and its raw number in JSON.
    const bool knownItem = item >= 0 && item < static_cast<int>(params::kLostPpmItems.size());
    lines.push_back({"lost-signal",
                     std::string("Lose PPM Protection: ") +
                         (knownItem ? params::kLostPpmItems[static_cast<std::size_t>(item)] : "?"),
                     knownItem ? nlohmann::json(kLostSignalKeys[static_cast<std::size_t>(item)]) : nlohmann::json(item)});
    lines.push_back(checkBoxLine(editor, "overload", "Over Load Protection", CheckBox::ckOLpro));

    // The levels mean something only while protection is on: otherwise the
    // edits are disabled and hold values that are not the block's.
    if (editor.checked(CheckBox::ckOLpro)) {
        constexpr std::array<std::array<SpinEdit, 2>, 3> levels{{
            {SpinEdit::edtL1Time, SpinEdit::edtL1PWM},
            {SpinEdit::edtL2Time, SpinEdit::edtL2PWM},
            {SpinEdit::edtL3Time, SpinEdit::edtL3PWM},
        }};
        // Level i gets the key "level1".."level3" and a nested object of time and PWM; the text
        // uses the editor's decimal separator, while the JSON numbers go through displayedNumber.
        for (std::size_t level = 0; level < levels.size(); ++level) {
            const double time = editor.value(levels[level][0]);
            const double pwm = editor.value(levels[level][1]);
            const std::string number = std::to_string(level + 1);
            lines.push_back({"level" + number,
                             "Level " + number + ": " + params::formatOneDecimal(time, editor.decimalSeparator()) +
                                 " S " + params::formatOneDecimal(pwm, editor.decimalSeparator()) + " %",
                             {{"timeSeconds", displayedNumber(time)}, {"pwmPercent", displayedNumber(pwm)}}});
        }
    }
    return lines;
}

std::vector<SettingLine> familyBSettings(const EditorState& editor) {
    const int pwm = editor.position(TrackBar::rztr3);
    const int proPtl = editor.position(TrackBar::rztr2);
    return {
        {"pwm", params::pwmLabel(pwm, editor.decimalSeparator()), pwm},
        {"proptl", params::proPtlLabel(proPtl, editor.decimalSeparator()), proPtl / 10.0},
        checkBoxLine(editor, "inversion", "Inversion", CheckBox::ck1),
    };
}

}  // namespace

std::vector<SettingLine> listSettings(const EditorState& editor, params::EditorPage family) {
    // Every page other than FamilyA is listed as the second family's page.
    return family == params::EditorPage::FamilyA ? familyASettings(editor) : familyBSettings(editor);
}

std::string jsonKey(const std::string& key) {
    // The PWM bar's position and the PropTL time would otherwise share a
    // key kind with the levels' percentages and seconds.
    if (key == "pwm") return "pwmPosition";
    if (key == "proptl") return "proptlSeconds";
    std::string camel;
    bool upper = false;
    for (const char character : key) {
        if (character == '-') {
            upper = true;
            continue;
        }
        // A dash is dropped and the letter after it is shifted from 'a' to 'A', so "soft-start"
        // becomes "softStart" and "lost-signal" becomes "lostSignal"; keys without a dash, such as
        // "level1", pass unchanged.
        camel += upper ? static_cast<char>(character - 'a' + 'A') : character;
        upper = false;
    }
    return camel;
}

nlohmann::json settingsObject(const std::vector<SettingLine>& settings) {
    nlohmann::json object = nlohmann::json::object();
    // A nlohmann::json object keeps its keys sorted, so the object's member order is alphabetical,
    // not page order.
    for (const SettingLine& line : settings) object[jsonKey(line.key)] = line.value;
    return object;
}

// Every page other than FamilyA is reported as "B", matching listSettings' choice.
std::string familyLetter(params::EditorPage family) { return family == params::EditorPage::FamilyA ? "A" : "B"; }

}  // namespace ps::cli
