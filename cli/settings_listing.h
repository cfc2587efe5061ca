#pragma once
// The settings an editor page holds, one line each, in the texts the window
// shows: the value labels of the track bars ("Servo Angle: 22",
// "PWM Power: 39.2 %"), the check boxes by caption ("Soft Start: on"), the
// lost-signal item ("Lose PPM Protection: Keep Position") and, while overload
// protection is on, each level with its spin edits' texts
// ("Level 1: 1.5 S 60.0 %"). Each line also carries the setting's key (the
// `set` command's field name, or "level1".."level3", "ppm-range") and its
// value for JSON output.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "params/editor_state.h"
#include "params/params_front_end.h"

namespace ps::cli {

struct SettingLine {
    std::string key;
    std::string text;
    nlohmann::json value;
};

// The settings of `family`'s page of `editor`, in page order. The second
// family's bars are listed with their value texts even where the window
// still shows the design caption ("PWM Power:" before the bar first moved).
std::vector<SettingLine> listSettings(const params::EditorState& editor, params::EditorPage family);

// The values by JSON key, as one JSON object.
nlohmann::json settingsObject(const std::vector<SettingLine>& settings);

// The JSON form of a setting's key: camelCase, with the unit where the
// same kind of key would otherwise carry two ("pwmPosition", "proptlSeconds";
// a level is {"timeSeconds", "pwmPercent"}).
std::string jsonKey(const std::string& key);

// "A" or "B".
std::string familyLetter(params::EditorPage family);

}  // namespace ps::cli
