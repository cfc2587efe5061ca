/*
 * Maps the servo parameter block to and from the EditorState controls. The Show functions read
 * block bytes and drive the editor through its setters, so the interlock and label handlers fire
 * as they would for a user. The Collect functions start from the block's current mode flags, merge
 * in the editor's choices bit by bit, and write derived bytes as well: band limits from the chosen
 * mode, a second copy of the angle, and the same PWM and damping into all four sets.
 */
#include "params/editor_codec.h"

#include "params/param_block.h"
#include "params/spin_conversions.h"

namespace ps::params {
namespace {

// The overload levels in block order, with their spin edits.
struct OverloadLevel {
    std::size_t offset;
    SpinEdit edit;
    bool isTime;
};
// isTime picks the time or the PWM conversion for each level, in both directions.
constexpr OverloadLevel kOverloadLevels[] = {
    {field::olPwm1, SpinEdit::edtL1PWM, false}, {field::olTime1, SpinEdit::edtL1Time, true},
    {field::olPwm2, SpinEdit::edtL2PWM, false}, {field::olTime2, SpinEdit::edtL2Time, true},
    {field::olPwm3, SpinEdit::edtL3PWM, false}, {field::olTime3, SpinEdit::edtL3Time, true},
};

// Descending thresholds: anything below kPpmPosition1From is position 2.
int ppmRangePosition(std::uint16_t ppmUpper) {
    if (ppmUpper >= kPpmPosition0From) return 0;
    if (ppmUpper >= kPpmPosition1From) return 1;
    return 2;
}

// Buckets the byte by 16s, e.g. 0x25 gives 1. Collect writes (position+1)*16, so position 1
// becomes 0x20, which decodes back to 1.
int sensitivityPosition(std::uint8_t sensitivity) {
    if (sensitivity < 0x20) return 0;
    if (sensitivity < 0x30) return 1;
    if (sensitivity < 0x40) return 2;
    return 3;
}

// Going through unsigned keeps the wrap well defined for negatives, e.g. low8(-20) is 0xEC.
std::uint8_t low8(int value) { return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu); }
std::uint16_t low16(int value) { return static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu); }

// invertCompanion follows every change of invert, in either direction, and
// stays as it is otherwise.
std::uint8_t encodeInversion(std::uint8_t flags, bool inverted) {
    // E.g. invert clear and inverted true: the companion bit flips, then invert is set; a second
    // call with true returns the flags unchanged.
    const bool wasInverted = (flags & mode_flag::invert) != 0;
    if (inverted == wasInverted) return flags;
    flags ^= mode_flag::invertCompanion;
    if (inverted) return static_cast<std::uint8_t>(flags | mode_flag::invert);
    return static_cast<std::uint8_t>(flags & ~mode_flag::invert);
}

void writeLimits(std::uint8_t* block, const BandLimits& limits) {
    writeU16(block, field::ppmUpper, limits.upper);
    writeU16(block, field::ppmLower, limits.lower);
}

}  // namespace

void ShowParamsFamilyA(EditorState& editor, const std::uint8_t* block) {
    const std::uint8_t flags = block[field::modeFlags];

    editor.setChecked(CheckBox::ckSoftStart, (flags & mode_flag::softStart) != 0);

    // The order of the check state changes matters: the click handlers of
    // the band boxes refuse a box while the other one is checked.
    if ((flags & mode_flag::narrowBand) != 0) {
        editor.setChecked(CheckBox::ckSSR, false);
        editor.setChecked(CheckBox::ckNB, true);
    } else if ((flags & mode_flag::ssrMode) != 0) {
        editor.setChecked(CheckBox::ckNB, false);
        editor.setChecked(CheckBox::ckSSR, true);
    } else {
        editor.setChecked(CheckBox::ckNB, false);
        editor.setChecked(CheckBox::ckSSR, false);
        editor.setPosition(TrackBar::rztrPPM, ppmRangePosition(readU16(block, field::ppmUpper)));
    }

    editor.setChecked(CheckBox::ckInv, (flags & mode_flag::invert) != 0);

    if ((flags & mode_flag::overloadProtect) != 0) {
        editor.setChecked(CheckBox::ckOLpro, true);
        for (const OverloadLevel& level : kOverloadLevels) {
            const std::uint8_t byte = block[level.offset];
            // Times decode to seconds; PWM levels are widened to double for the spin edit.
            editor.setValue(level.edit, level.isTime ? olTimeToEdit(byte) : static_cast<double>(olPwmToEdit(byte)));
        }
    } else {
        editor.setChecked(CheckBox::ckOLpro, false);  // the edits keep their values
    }

    int lostItem = 0;
    // Hold alone is item 1, hold with neutral item 2; the neutral bit without hold reads as item
    // 0.
    if ((flags & mode_flag::lostPpmHold) != 0) lostItem = (flags & mode_flag::lostPpmNeutral) != 0 ? 2 : 1;
    editor.setLostPpmItem(lostItem);

    // Set after the band boxes, so any rescaling by their handlers is undone.
    editor.setPosition(TrackBar::rztrAngle, block[field::angle]);
    // Stored with an offset of 128: byte 128 is position 0, byte 0 gives -128, which the bar
    // limits to -127.
    editor.setPosition(TrackBar::rztrNeutral, block[field::neutral] - 128);
    editor.setPosition(TrackBar::rztrSensi, sensitivityPosition(block[field::sensitivity]));

    // The set-select bit picks which of the first two sets is shown; Collect writes the shown
    // values into all four sets.
    if ((block[field::setSelect] & kSetSelectSet2) != 0) {
        editor.setPosition(TrackBar::rztrPWM, block[field::pwm2]);
        editor.setPosition(TrackBar::rztrDamping, readU16(block, field::damping2));
    } else {
        editor.setPosition(TrackBar::rztrPWM, block[field::pwm1]);
        editor.setPosition(TrackBar::rztrDamping, readU16(block, field::damping1));
    }
}

void ShowParamsFamilyB(EditorState& editor, const std::uint8_t* block) {
    editor.setChecked(CheckBox::ck1, (block[field::modeFlags] & mode_flag::invert) != 0);
    editor.setPosition(TrackBar::rztr3, block[field::pwmPower]);
    editor.setPosition(TrackBar::rztr2, block[field::proPtlTime]);
}

void CollectParamsFamilyA(const EditorState& editor, std::uint8_t* block) {
    // Starts from the block's flags so that bits this page does not own survive.
    std::uint8_t flags = block[field::modeFlags];

    if (editor.checked(CheckBox::ckSoftStart))
        flags |= mode_flag::softStart;
    else
        flags &= static_cast<std::uint8_t>(~mode_flag::softStart);

    // Switching one band mode on leaves the other mode's flag as it was.
    if (editor.checked(CheckBox::ckNB)) {
        flags |= mode_flag::narrowBand;
        writeLimits(block, kNarrowBandLimits);
    } else if (editor.checked(CheckBox::ckSSR)) {
        flags |= mode_flag::ssrMode;
        writeLimits(block, kSanwaSsrLimits);
    } else {
        flags &= static_cast<std::uint8_t>(~(mode_flag::narrowBand | mode_flag::ssrMode));
        const int ppmPosition = editor.position(TrackBar::rztrPPM);
        // Positions other than 0 and 1 select entry 2.
        writeLimits(block, kStandardLimits[ppmPosition == 0 ? 0 : ppmPosition == 1 ? 1 : 2]);
    }
    const std::uint8_t angle = low8(editor.position(TrackBar::rztrAngle));
    block[field::angle] = angle;
    // Both copies get the same byte; Show reads only field::angle.
    block[field::angleCopy] = angle;

    flags = encodeInversion(flags, editor.checked(CheckBox::ckInv));

    // While protection is off the levels stay as the block has them.
    if (editor.checked(CheckBox::ckOLpro)) {
        flags |= mode_flag::overloadProtect;
        for (const OverloadLevel& level : kOverloadLevels) {
            const double value = editor.value(level.edit);
            block[level.offset] = level.isTime ? olTimeToByte(value) : olPwmToByte(value);
        }
    } else {
        flags &= static_cast<std::uint8_t>(~mode_flag::overloadProtect);
    }

    // Item 1 clears neutral and sets hold; any item other than 0 or 1, negative ones included,
    // sets both bits.
    switch (editor.lostPpmItem()) {
    case 0: flags &= static_cast<std::uint8_t>(~(mode_flag::lostPpmHold | mode_flag::lostPpmNeutral)); break;
    case 1:
        flags = static_cast<std::uint8_t>((flags & ~mode_flag::lostPpmNeutral) | mode_flag::lostPpmHold);
        break;
    default: flags |= mode_flag::lostPpmHold | mode_flag::lostPpmNeutral; break;
    }
    block[field::modeFlags] = flags;

    // Inverse of the Show offset: bar positions -127..127 become bytes 1..255.
    block[field::neutral] = low8(editor.position(TrackBar::rztrNeutral) + 128);
    block[field::sensitivity] = low8((editor.position(TrackBar::rztrSensi) + 1) * 16);

    const int pwm = editor.position(TrackBar::rztrPWM);
    block[field::pwm1] = low8(pwm);
    block[field::pwm2] = low8(pwm);
    block[field::pwm3] = low8(pwm);
    // The fourth set runs 20 lower, e.g. position 100 writes 80.
    block[field::pwm4] = low8(pwm - 20);

    const std::uint16_t damping = low16(editor.position(TrackBar::rztrDamping));
    // The same 16-bit damping value goes into all four sets.
    for (const std::size_t offset : {field::damping1, field::damping2, field::damping3, field::damping4})
        writeU16(block, offset, damping);
}

void CollectParamsFamilyB(const EditorState& editor, std::uint8_t* block) {
    // Only the invert and invertCompanion bits can change; the rest of the flags byte is kept.
    block[field::modeFlags] = encodeInversion(block[field::modeFlags], editor.checked(CheckBox::ck1));
    block[field::pwmPower] = low8(editor.position(TrackBar::rztr3));
    block[field::proPtlTime] = low8(editor.position(TrackBar::rztr2));
}

}  // namespace ps::params
