#pragma once
// The parameter editor as a plain model: every control's value, check and
// enabled state, and the value label texts beside the track bars. The model
// is the truth; the GUI mirrors it into its widgets after every call and
// turns a user's change in a widget into the matching setter.
//
// The controls behave as the editor relies on:
//  - a track bar holds an integer position; setPosition limits it to the
//    bar's range and runs the bar's change handler (which rewrites its value
//    label) only when the stored position changes;
//  - a check box runs its click handler (if it has one) on every change of
//    its check state, whether a user or code changes it;
//  - a spin edit keeps any value the program sets, also outside its range;
//    the range and step apply to what the user enters, which the front end
//    limits before it calls setValue.
// The handlers are public so that front ends and tests can run them as the
// window does; the setters call them. Not thread-safe (one GUI thread).

#include <array>
#include <cstddef>
#include <string>

namespace ps::params {

enum class TrackBar { rztrAngle, rztrNeutral, rztrDamping, rztrPWM, rztrSensi, rztrPPM, rztr3, rztr2 };
enum class CheckBox { ckSoftStart, ckInv, ckNB, ckSSR, ckOLpro, ck1 };
enum class SpinEdit { edtL1Time, edtL2Time, edtL3Time, edtL1PWM, edtL2PWM, edtL3PWM };
enum class ValueLabel { lbl2, lbl6, lbl4, lbl3, lbl5, lbl1, lbl13, lbl12 };

inline constexpr std::size_t kTrackBarCount = 8;
inline constexpr std::size_t kCheckBoxCount = 6;
inline constexpr std::size_t kSpinEditCount = 6;
inline constexpr std::size_t kValueLabelCount = 8;

// Items of the lost-signal drop-down list cbbLostPPM, by item index.
inline constexpr std::array<const char*, 3> kLostPpmItems{"Release", "Keep Position", "Go Neutral Position"};

// Component names (the widgets' objectName).
const char* componentName(TrackBar bar);
const char* componentName(CheckBox box);
const char* componentName(SpinEdit edit);
const char* componentName(ValueLabel label);

// The value label beside each track bar.
ValueLabel labelOf(TrackBar bar);

class EditorState {
public:
    // The state right after the main window's creation: initial positions,
    // values, check/enabled states, and the six first-family value labels
    // filled by their change handlers in the creation order (rztrPPMChange,
    // rztrAngleChange, rztrPWMChange, rztrDampingChange, rztrSensiChange,
    // rztrNeutralChange); lbl13 "PWM Power:" and lbl12 "ProPTL:" keep their
    // design captions until their bars first change.
    // `decimalSeparator`: the user's locale separator for one-decimal texts.
    explicit EditorState(char decimalSeparator = '.');

    // Track bars.
    int position(TrackBar bar) const;
    // Limits `position` to the bar's range; runs the bar's change handler
    // only when the stored position changes.
    void setPosition(TrackBar bar, int position);
    static int minimum(TrackBar bar);
    static int maximum(TrackBar bar);

    // Check boxes. setChecked runs the box's click handler (ckNB, ckSSR,
    // ckOLpro) on every change of the state; setting the state it already
    // has does nothing. Only ckNB and ckSSR are ever disabled.
    bool checked(CheckBox box) const;
    void setChecked(CheckBox box, bool checked);
    bool enabled(CheckBox box) const;

    // Spin edits: overload level times in seconds, PWM levels in percent.
    // setValue keeps the value as given (no limiting, no rounding); the
    // display rounds to one decimal.
    double value(SpinEdit edit) const;
    void setValue(SpinEdit edit, double value);
    bool enabled(SpinEdit edit) const;
    // What a user may enter: time edits 0..10.5 step 0.2, PWM edits 29..100
    // step 0.1.
    static double minimum(SpinEdit edit);
    static double maximum(SpinEdit edit);
    static double step(SpinEdit edit);

    // cbbLostPPM item index: 0 "Release", 1 "Keep Position",
    // 2 "Go Neutral Position". Stored as given.
    int lostPpmItem() const;
    void setLostPpmItem(int item);

    // rztrPPM (and its label lbl1) are never shown: every handler that
    // touches the bar hides it.
    bool ppmVisible() const;

    // The current caption of a value label.
    const std::string& text(ValueLabel label) const;
    char decimalSeparator() const;

    // Track bar change handlers: each rewrites its own value label from its
    // bar's position; rztrPPMChange also hides rztrPPM.
    void rztrAngleChange();
    void rztrNeutralChange();
    void rztrDampingChange();
    void rztrPWMChange();
    void rztrSensiChange();
    void rztrPPMChange();
    void rztr3Change();
    void rztr2Change();

    // Band and protection interlocks. Each runs on every change of its box's
    // state. Switching a band mode by these handlers rescales the angle:
    // narrow band halves it and doubles it back, the SSR mode scales it by
    // 100/247 and 2.47 (both truncated).
    void ckNBClick();
    void ckSSRClick();
    void ckOLproClick();  // enables the six spin edits exactly while checked

    friend bool operator==(const EditorState&, const EditorState&) = default;

private:
    void setLabel(ValueLabel label, std::string text);
    void runChangeHandler(TrackBar bar);
    void runClickHandler(CheckBox box);

    char decimalSeparator_;
    std::array<int, kTrackBarCount> positions_{};
    std::array<bool, kCheckBoxCount> checked_{};
    std::array<bool, kCheckBoxCount> checkEnabled_{};
    std::array<double, kSpinEditCount> values_{};
    std::array<bool, kSpinEditCount> spinEnabled_{};
    int lostPpmItem_ = 0;
    bool ppmVisible_ = false;
    std::array<std::string, kValueLabelCount> labels_{};
};

}  // namespace ps::params
