/*
 * Implements the editor model from fixed design tables indexed by the enum values. Each table row
 * holds a control's name, its range and initial value, and for track bars the value label it
 * drives. Setters store a value and dispatch to the control's change or click handler only on an
 * actual change. The handlers rewrite label texts, toggle the enabled flags of the other band box
 * and of the spin edits, and may call setters again, which is how switching a band mode rescales
 * the angle and how a refused box is unchecked.
 */
#include "params/editor_state.h"

#include <algorithm>
#include <utility>

#include "params/value_labels.h"

namespace ps::params {
namespace {

// Enum values serve as array indices, so every table must list its rows in its enum's order.
template <typename Enum>
constexpr std::size_t indexOf(Enum value) {
    return static_cast<std::size_t>(value);
}

struct TrackBarDesign {
    const char* name;
    int minimum;
    int maximum;
    int position;
    ValueLabel label;
};
// In the order of the TrackBar enumeration.
constexpr std::array<TrackBarDesign, kTrackBarCount> kTrackBars{{
    {"rztrAngle", 1, 255, 22, ValueLabel::lbl2},
    {"rztrNeutral", -127, 127, 0, ValueLabel::lbl6},
    {"rztrDamping", 50, 600, 50, ValueLabel::lbl4},
    {"rztrPWM", 100, 255, 100, ValueLabel::lbl3},
    {"rztrSensi", 0, 3, 1, ValueLabel::lbl5},
    {"rztrPPM", 0, 2, 0, ValueLabel::lbl1},
    {"rztr3", 100, 255, 100, ValueLabel::lbl13},
    {"rztr2", 0, 255, 60, ValueLabel::lbl12},
}};

constexpr std::array<const char*, kCheckBoxCount> kCheckBoxNames{
    "ckSoftStart", "ckInv", "ckNB", "ckSSR", "ckOLpro", "ck1"};

struct SpinEditDesign {
    const char* name;
    double minimum;
    double maximum;
    double step;
    double value;
};
// Range and step describe user input only; the last column is the initial value.
constexpr std::array<SpinEditDesign, kSpinEditCount> kSpinEdits{{
    {"edtL1Time", 0.0, 10.5, 0.2, 1.5},
    {"edtL2Time", 0.0, 10.5, 0.2, 5.0},
    {"edtL3Time", 0.0, 10.5, 0.2, 10.5},
    {"edtL1PWM", 29.0, 100.0, 0.1, 60.0},
    {"edtL2PWM", 29.0, 100.0, 0.1, 40.0},
    {"edtL3PWM", 29.0, 100.0, 0.1, 29.0},
}};

struct LabelDesign {
    const char* name;
    const char* caption;  // the design caption, before any handler ran
};
constexpr std::array<LabelDesign, kValueLabelCount> kLabels{{
    {"lbl2", "Servo Angle:"},
    {"lbl6", "Servo Neutral:"},
    {"lbl4", "Damping Factor: "},
    {"lbl3", "PWM Power:"},
    {"lbl5", "Sensitivity : "},
    {"lbl1", "PPM Range:"},
    {"lbl13", "PWM Power:"},
    {"lbl12", "ProPTL:"},
}};

// The SSR mode's angle factors are the nearest 64-bit-mantissa values of
// 100/247 and 2.47. Both lie above the true ratios and, for every position
// 1..255, no product reaches the next integer, so the truncated products
// equal these exact integer quotients on every platform.
int ssrOnAngle(int position) { return position * 100 / 247; }
// E.g. position 255 becomes 255*100/247 = 103 on entering the SSR mode and 103*247/100 = 254 on
// leaving, so a round trip can lose a step.
int ssrOffAngle(int position) { return position * 247 / 100; }

}  // namespace

const char* componentName(TrackBar bar) { return kTrackBars[indexOf(bar)].name; }
const char* componentName(CheckBox box) { return kCheckBoxNames[indexOf(box)]; }
const char* componentName(SpinEdit edit) { return kSpinEdits[indexOf(edit)].name; }
const char* componentName(ValueLabel label) { return kLabels[indexOf(label)].name; }
ValueLabel labelOf(TrackBar bar) { return kTrackBars[indexOf(bar)].label; }

// Every array is filled from the tables before any handler runs, since the handlers read positions
// and write labels.
EditorState::EditorState(char decimalSeparator) : decimalSeparator_(decimalSeparator) {
    for (std::size_t index = 0; index < kTrackBarCount; ++index) positions_[index] = kTrackBars[index].position;
    checked_.fill(false);
    checkEnabled_.fill(true);
    for (std::size_t index = 0; index < kSpinEditCount; ++index) values_[index] = kSpinEdits[index].value;
    // Disabled to match ckOLpro, which starts unchecked.
    spinEnabled_.fill(false);
    for (std::size_t index = 0; index < kValueLabelCount; ++index) labels_[index] = kLabels[index].caption;
    // The window's creation fills six labels, in this order.
    rztrPPMChange();
    rztrAngleChange();
    rztrPWMChange();
    rztrDampingChange();
    rztrSensiChange();
    rztrNeutralChange();
}

int EditorState::position(TrackBar bar) const { return positions_[indexOf(bar)]; }

void EditorState::setPosition(TrackBar bar, int position) {
    const TrackBarDesign& design = kTrackBars[indexOf(bar)];
    // E.g. neutral -200 is stored as -127; if the bar already holds -127, nothing further runs.
    const int limited = std::clamp(position, design.minimum, design.maximum);
    int& stored = positions_[indexOf(bar)];
    // Skipping unchanged positions keeps handler chains short: the angle rescale in a band handler
    // triggers only rztrAngleChange, and only if the angle moved.
    if (stored == limited) return;
    stored = limited;
    runChangeHandler(bar);
}

int EditorState::minimum(TrackBar bar) { return kTrackBars[indexOf(bar)].minimum; }
int EditorState::maximum(TrackBar bar) { return kTrackBars[indexOf(bar)].maximum; }

bool EditorState::checked(CheckBox box) const { return checked_[indexOf(box)]; }

void EditorState::setChecked(CheckBox box, bool checked) {
    bool& stored = checked_[indexOf(box)];
    // When ckNBClick or ckSSRClick refuses its box, the nested setChecked(false) reruns that
    // handler, whose own setChecked(false) then finds the box already false and stops here.
    if (stored == checked) return;
    stored = checked;
    runClickHandler(box);
}

bool EditorState::enabled(CheckBox box) const { return checkEnabled_[indexOf(box)]; }

double EditorState::value(SpinEdit edit) const { return values_[indexOf(edit)]; }
// Unlike setPosition, there is no limiting and no handler.
void EditorState::setValue(SpinEdit edit, double value) { values_[indexOf(edit)] = value; }
bool EditorState::enabled(SpinEdit edit) const { return spinEnabled_[indexOf(edit)]; }
double EditorState::minimum(SpinEdit edit) { return kSpinEdits[indexOf(edit)].minimum; }
double EditorState::maximum(SpinEdit edit) { return kSpinEdits[indexOf(edit)].maximum; }
double EditorState::step(SpinEdit edit) { return kSpinEdits[indexOf(edit)].step; }

int EditorState::lostPpmItem() const { return lostPpmItem_; }
// Not limited to 0..2; CollectParamsFamilyA treats any other item like 2.
void EditorState::setLostPpmItem(int item) { lostPpmItem_ = item; }

bool EditorState::ppmVisible() const { return ppmVisible_; }

const std::string& EditorState::text(ValueLabel label) const { return labels_[indexOf(label)]; }
char EditorState::decimalSeparator() const { return decimalSeparator_; }

void EditorState::setLabel(ValueLabel label, std::string text) { labels_[indexOf(label)] = std::move(text); }

void EditorState::rztrAngleChange() { setLabel(ValueLabel::lbl2, angleLabel(position(TrackBar::rztrAngle))); }
void EditorState::rztrNeutralChange() { setLabel(ValueLabel::lbl6, neutralLabel(position(TrackBar::rztrNeutral))); }
void EditorState::rztrDampingChange() { setLabel(ValueLabel::lbl4, dampingLabel(position(TrackBar::rztrDamping))); }
void EditorState::rztrPWMChange() {
    setLabel(ValueLabel::lbl3, pwmLabel(position(TrackBar::rztrPWM), decimalSeparator_));
}
void EditorState::rztrSensiChange() { setLabel(ValueLabel::lbl5, sensitivityLabel(position(TrackBar::rztrSensi))); }
void EditorState::rztrPPMChange() {
    // Hiding is unconditional: every run of this handler clears the flag.
    ppmVisible_ = false;
    setLabel(ValueLabel::lbl1, ppmRangeLabel(position(TrackBar::rztrPPM)));
}
void EditorState::rztr3Change() { setLabel(ValueLabel::lbl13, pwmLabel(position(TrackBar::rztr3), decimalSeparator_)); }
void EditorState::rztr2Change() {
    setLabel(ValueLabel::lbl12, proPtlLabel(position(TrackBar::rztr2), decimalSeparator_));
}

void EditorState::ckNBClick() {
    // The narrow band cannot be chosen while the SSR mode is.
    if (checked(CheckBox::ckSSR)) {
        setChecked(CheckBox::ckNB, false);
        return;
    }
    ppmVisible_ = false;
    if (checked(CheckBox::ckNB)) {
        checkEnabled_[indexOf(CheckBox::ckSSR)] = false;
        // Writes the narrow-band text directly, so the bar's own range text is replaced until the
        // box is cleared.
        setLabel(ValueLabel::lbl1, std::string("PPM Range: ") + kNarrowBandRangeText);
        // Integer halving: an odd angle such as 45 becomes 22 and doubles back to 44; a doubled
        // value above 255 is limited to 255 by setPosition.
        setPosition(TrackBar::rztrAngle, position(TrackBar::rztrAngle) / 2);
    } else {
        checkEnabled_[indexOf(CheckBox::ckSSR)] = true;
        // Restores the PPM label from the bar's current position.
        rztrPPMChange();
        setPosition(TrackBar::rztrAngle, position(TrackBar::rztrAngle) * 2);
    }
}

void EditorState::ckSSRClick() {
    if (checked(CheckBox::ckNB)) {
        // Same refusal as ckNBClick: the SSR mode cannot be chosen while narrow band is.
        setChecked(CheckBox::ckSSR, false);
        return;
    }
    ppmVisible_ = false;
    if (checked(CheckBox::ckSSR)) {
        checkEnabled_[indexOf(CheckBox::ckNB)] = false;
        setLabel(ValueLabel::lbl1, std::string("PPM Range: ") + kSanwaSsrRangeText);
        setPosition(TrackBar::rztrAngle, ssrOnAngle(position(TrackBar::rztrAngle)));
    } else {
        checkEnabled_[indexOf(CheckBox::ckNB)] = true;
        rztrPPMChange();
        setPosition(TrackBar::rztrAngle, ssrOffAngle(position(TrackBar::rztrAngle)));
    }
}

void EditorState::ckOLproClick() {
    // Only the enabled flags change; the values are kept whether the box is checked or not.
    spinEnabled_.fill(checked(CheckBox::ckOLpro));
}

// Each enumerator has a case; a value outside the enumeration runs nothing.
void EditorState::runChangeHandler(TrackBar bar) {
    switch (bar) {
    case TrackBar::rztrAngle: rztrAngleChange(); break;
    case TrackBar::rztrNeutral: rztrNeutralChange(); break;
    case TrackBar::rztrDamping: rztrDampingChange(); break;
    case TrackBar::rztrPWM: rztrPWMChange(); break;
    case TrackBar::rztrSensi: rztrSensiChange(); break;
    case TrackBar::rztrPPM: rztrPPMChange(); break;
    case TrackBar::rztr3: rztr3Change(); break;
    case TrackBar::rztr2: rztr2Change(); break;
    }
}

void EditorState::runClickHandler(CheckBox box) {
    switch (box) {
    case CheckBox::ckNB: ckNBClick(); break;
    case CheckBox::ckSSR: ckSSRClick(); break;
    case CheckBox::ckOLpro: ckOLproClick(); break;
    case CheckBox::ckSoftStart:
    case CheckBox::ckInv:
    case CheckBox::ck1: break;  // no handlers
    }
}

}  // namespace ps::params
