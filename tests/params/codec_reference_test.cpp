// Randomised cross-check of the editor codec against an independent reference
// model. The reference below is written from the block layout and the editor's
// rules alone: its offsets, handlers, labels and conversions are its own (it
// deliberately does not reuse the product's field constants, conversions or
// label formatting), and its extended-precision products come from x87
// `long double`. Thousands of random user sessions (setter calls, band
// switches, decodes of random and edge-case blocks) run through the product's
// EditorState and the reference side by side; every state after every step,
// and every block the encoders produce from random earlier blocks, must agree
// field for field.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "params/editor_codec.h"
#include "params/editor_state.h"

namespace ps::params {
namespace {

// The oracle needs the 64-bit-mantissa x87 type; elsewhere these tests skip.
constexpr bool kX87LongDouble = std::numeric_limits<long double>::digits == 64;

using Block = std::array<std::uint8_t, 95>;

// ---------------------------------------------------------------------------
// Reference model
// ---------------------------------------------------------------------------

// Independent layout of the block, from byte offsets 0..94.
namespace ref_offset {
// The 16-bit fields are big-endian over two bytes (ppmUpper 0–1, damping1 10–11). pwmPower and
// proPtlTime reuse offsets 18 and 54 of pwm1 and olTime1, so family B's encoder writes into family
// A's bytes.
constexpr std::size_t ppmUpper = 0, ppmLower = 2, angle = 4, angleCopy = 5, neutral = 6, damping1 = 10,
                      sensitivity = 12, pwm4 = 15, pwm3 = 17, pwm1 = 18, pwm2 = 19, modeFlags = 37, setSelect = 38,
                      damping2 = 39, damping3 = 41, damping4 = 43, olPwm1 = 53, olTime1 = 54, olPwm2 = 55, olTime2 = 56,
                      olPwm3 = 57, olTime3 = 58, pwmPower = 18, proPtlTime = 54;
}

// Names the field owning a byte offset for the failure message; both bytes of a 16-bit field map
// to it, and the shared offsets 18 and 54 carry both names.
const char* blockFieldName(std::size_t offset) {
    switch (offset) {
    case 0: case 1: return "ppmUpper";
    case 2: case 3: return "ppmLower";
    case 4: return "angle";
    case 5: return "angleCopy";
    case 6: return "neutral";
    case 10: case 11: return "damping1";
    case 12: return "sensitivity";
    case 15: return "pwm4";
    case 17: return "pwm3";
    case 18: return "pwm1/pwmPower";
    case 19: return "pwm2";
    case 37: return "modeFlags";
    case 38: return "setSelect";
    case 39: case 40: return "damping2";
    case 41: case 42: return "damping3";
    case 43: case 44: return "damping4";
    case 53: return "olPwm1";
    case 54: return "olTime1/proPtlTime";
    case 55: return "olPwm2";
    case 56: return "olTime2";
    case 57: return "olPwm3";
    case 58: return "olTime3";
    default: return "uninterpreted byte";
    }
}

// Bar order, box order and spin order follow the product's enums only so
// that the comparison can index both sides alike.
struct BarRange {
    // setPosition limits each wanted position to [minimum, maximum]; initial is the position
    // before the creation handler runs.
    int minimum, maximum, initial;
};
constexpr std::array<BarRange, 8> kBars{{
    {1, 255, 22},     // rztrAngle
    {-127, 127, 0},   // rztrNeutral
    {50, 600, 50},    // rztrDamping
    {100, 255, 100},  // rztrPWM
    {0, 3, 1},        // rztrSensi
    {0, 2, 0},        // rztrPPM
    {100, 255, 100},  // rztr3
    {0, 255, 60},     // rztr2
}};
// Bar and Box values index kBars, pos, checked and boxEnabled and are cast straight to the
// product's TrackBar and CheckBox, so their order must stay as it is.
enum Bar { kAngle, kNeutral, kDamping, kPwm, kSensi, kPpm, kBar3, kBar2 };
enum Box { kSoftStart, kInv, kNB, kSSR, kOLpro, kCk1 };
// Spins: L1Time, L2Time, L3Time, L1PWM, L2PWM, L3PWM.
enum Label { kLbl2, kLbl6, kLbl4, kLbl3, kLbl5, kLbl1, kLbl13, kLbl12 };

// One decimal, then the point is swapped for the editor's separator; e.g. 39.2157 with ',' gives
// "39,2".
std::string oneDecimal(long double value, char separator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1Lf", value);  // the exact binary value, rounded to nearest
    std::string result = text;
    for (char& c : result)
        if (c == '.') c = separator;
    return result;
}

struct RefEditor {
    char separator = '.';
    std::array<int, 8> pos{};
    std::array<bool, 6> checked{};
    std::array<bool, 6> boxEnabled{true, true, true, true, true, true};
    // Spin values in the order listed above: three times in seconds, then three power levels in
    // percent.
    std::array<double, 6> spin{1.5, 5, 10.5, 60, 40, 29};
    // One flag for all six spin edits; setChecked keeps it equal to the kOLpro box.
    bool spinEnabled = false;
    int lostItem = 0;
    bool ppmVisible = false;
    std::array<std::string, 8> label{};

    // Positions are set directly, without handlers, and then changed() runs for six bars in the
    // creation handler's order to fill their labels. rztr3 and rztr2 are not in that list, so
    // their labels keep the bare texts set here until the bar moves.
    explicit RefEditor(char decimalSeparator) : separator(decimalSeparator) {
        for (std::size_t bar = 0; bar < kBars.size(); ++bar) pos[bar] = kBars[bar].initial;
        label[kLbl13] = "PWM Power:";
        label[kLbl12] = "ProPTL:";
        // The creation handler's order.
        changed(kPpm);
        changed(kAngle);
        changed(kPwm);
        changed(kDamping);
        changed(kSensi);
        changed(kNeutral);
    }

    // Position as a percentage of 255, multiplied by the long double reciprocal rather than
    // divided; e.g. 100 gives 39.2157… and prints "39.2".
    std::string percent(int position) const {
        return oneDecimal(static_cast<long double>(position) * 100.0L * (1.0L / 255.0L), separator);
    }

    // Rewrites only the label of the given bar; for the PPM bar it also clears ppmVisible.
    // Positions stay in range, so the name tables are indexed 0..3 and 0..2.
    void changed(int bar) {
        static const char* const kSensiNames[] = {"Ultra High", "High", "Midium", "Low"};
        static const char* const kRanges[] = {"500~2500 us", "900~2100 us", "1100~1900 us"};
        const int p = pos[bar];
        switch (bar) {
        case kAngle: label[kLbl2] = "Servo Angle: " + std::to_string(p); break;
        case kNeutral: label[kLbl6] = "Servo Neutral: " + std::to_string(p); break;
        case kDamping: label[kLbl4] = "Damping Factor: " + std::to_string(p); break;
        case kPwm: label[kLbl3] = "PWM Power: " + percent(p) + " %"; break;
        case kSensi: label[kLbl5] = std::string("Sensitivity: ") + kSensiNames[p]; break;
        case kPpm:
            label[kLbl1] = std::string("PPM Range: ") + kRanges[p];
            ppmVisible = false;
            break;
        case kBar3: label[kLbl13] = "PWM Power: " + percent(p) + " %"; break;
        case kBar2:
            label[kLbl12] = "ProPTL: " + oneDecimal(static_cast<long double>(p) * 0.1L, separator) + " s";
            break;
        }
    }

    // Clamps first, e.g. angle 300 becomes 255 and neutral -200 becomes -127; an unchanged
    // position skips changed(), so its label is not rewritten.
    void setPosition(int bar, long long wanted) {
        long long limited = wanted;
        if (limited < kBars[bar].minimum) limited = kBars[bar].minimum;
        if (limited > kBars[bar].maximum) limited = kBars[bar].maximum;
        if (limited == pos[bar]) return;
        pos[bar] = static_cast<int>(limited);
        changed(bar);
    }

    // Nothing happens when the state is unchanged, which ends the re-entry when a band handler
    // unchecks its own box.
    void setChecked(int box, bool state) {
        if (checked[box] == state) return;
        checked[box] = state;
        if (box == kNB) nbClick();
        if (box == kSSR) ssrClick();
        if (box == kOLpro) spinEnabled = checked[kOLpro];
    }

    // Refusal: with SSR checked, NB is unchecked again; the nested call still sees SSR checked,
    // calls setChecked(kNB, false) once more and returns at once because nothing changes.
    void nbClick() {
        if (checked[kSSR]) {
            setChecked(kNB, false);
            return;
        }
        ppmVisible = false;
        if (checked[kNB]) {
            boxEnabled[kSSR] = false;
            label[kLbl1] = "PPM Range: 450~1050 us";
            // Integer halving truncates: 23 becomes 11.
            setPosition(kAngle, pos[kAngle] / 2);
        } else {
            boxEnabled[kSSR] = true;
            changed(kPpm);
            // Doubling in long long before clamping: 11 gives 22, so an odd angle does not survive
            // the round trip; 200 gives 400, limited to 255.
            setPosition(kAngle, static_cast<long long>(pos[kAngle]) * 2);
        }
    }

    void ssrClick() {
        if (checked[kNB]) {
            setChecked(kSSR, false);
            return;
        }
        ppmVisible = false;
        if (checked[kSSR]) {
            boxEnabled[kNB] = false;
            label[kLbl1] = "PPM Range: 130~470 us";
            // Scaled by 100/247 and truncated: 22 gives 8.9… and so 8. Switching back gives 8 ×
            // 2.47 = 19.76 and so 19.
            setPosition(kAngle, static_cast<long long>(pos[kAngle] * (100.0L / 247.0L)));
        } else {
            boxEnabled[kNB] = true;
            changed(kPpm);
            setPosition(kAngle, static_cast<long long>(pos[kAngle] * 2.47L));
        }
    }

    // ---- decoders --------------------------------------------------------
    void showA(const Block& b) {
        using namespace ref_offset;
        const std::uint8_t flags = b[modeFlags];
        setChecked(kSoftStart, (flags & 0x10) != 0);
        // 0x08 is tested first, so a block with both band bits decodes as narrow band; SSR is
        // unchecked before NB is checked, because otherwise nbClick would refuse and undo the
        // check.
        if (flags & 0x08) {
            setChecked(kSSR, false);
            setChecked(kNB, true);
        } else if (flags & 0x04) {
            setChecked(kNB, false);
            setChecked(kSSR, true);
        } else {
            setChecked(kNB, false);
            setChecked(kSSR, false);
            ppmVisible = false;
            // The big-endian upper limit picks the PPM item by thresholds: the encoder's constants
            // 15312, 12862 and 11637 land in items 0, 1 and 2.
            const unsigned upper = (b[ppmUpper] << 8) | b[ppmUpper + 1];
            setPosition(kPpm, upper >= 15007 ? 0 : upper >= 12281 ? 1 : 2);
        }
        setChecked(kInv, (flags & 0x02) != 0);
        // Spins are read only when 0x80 is set; otherwise they keep their values and are merely
        // disabled.
        if (flags & 0x80) {
            setChecked(kOLpro, true);
            const std::size_t pwmAt[3] = {olPwm1, olPwm2, olPwm3};
            const std::size_t timeAt[3] = {olTime1, olTime2, olTime3};
            for (int level = 0; level < 3; ++level) {
                // A PWM byte becomes a percentage rounded through float, e.g. 102 gives 40; a time
                // byte is multiplied by 0.102 in double, e.g. 14 gives about 1.428.
                spin[3 + level] = static_cast<float>(b[pwmAt[level]] * 100.0L * (1.0L / 255.0L));
                spin[level] = b[timeAt[level]] * 0.102;
            }
        } else {
            setChecked(kOLpro, false);
        }
        // With bit 0x40 clear the item is 0 whatever 0x20 holds; with 0x40 set, 0x20 picks item 2
        // over item 1.
        lostItem = (flags & 0x40) == 0 ? 0 : (flags & 0x20) ? 2 : 1;
        // Set after the band boxes, so the halving or scaling done by their handlers is replaced
        // by the block's value.
        setPosition(kAngle, b[angle]);
        // Neutral is stored offset by 128; byte 0 gives -128, which is limited to -127.
        setPosition(kNeutral, b[neutral] - 128);
        const std::uint8_t s = b[sensitivity];
        // 0x1F gives 0, 0x20 gives 1, 0x3F gives 2, and 0x40 and above give 3.
        setPosition(kSensi, s < 0x20 ? 0 : s < 0x30 ? 1 : s < 0x40 ? 2 : 3);
        // Bit 0x40 of setSelect selects the second PWM and damping pair; damping outside 50..600
        // is clamped, e.g. 0x7FFF becomes 600.
        if (b[setSelect] & 0x40) {
            setPosition(kPwm, b[pwm2]);
            setPosition(kDamping, (b[damping2] << 8) | b[damping2 + 1]);
        } else {
            setPosition(kPwm, b[pwm1]);
            setPosition(kDamping, (b[damping1] << 8) | b[damping1 + 1]);
        }
    }

    // Family B reads only the invert bit into ck1 and bytes 18 and 54 into the two extra bars;
    // rztr3's minimum lifts any byte below 100 to 100.
    void showB(const Block& b) {
        setChecked(kCk1, (b[ref_offset::modeFlags] & 0x02) != 0);
        setPosition(kBar3, b[ref_offset::pwmPower]);
        setPosition(kBar2, b[ref_offset::proPtlTime]);
    }

    // ---- encoders --------------------------------------------------------
    static void put16(Block& b, std::size_t at, unsigned value) {
        b[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }

    // When the box disagrees with bit 0x02, XOR with 0x03 flips 0x02 and 0x01 together: 0x00 with
    // the box on gives 0x03, and 0x02 with the box off gives 0x01.
    static void invertRule(Block& b, bool box) {
        std::uint8_t& flags = b[ref_offset::modeFlags];
        const bool invert = (flags & 0x02) != 0;
        if (box != invert) flags = static_cast<std::uint8_t>(flags ^ 0x03);
    }

    // Percent × 255 rounded to nearest, then integer division by 100: 40 gives 10200 and byte 102,
    // 29 gives 7395 and byte 73.
    static std::uint8_t pwmByte(double percentValue) {
        const double p = percentValue * 255.0;
        const double n = std::nearbyint(p);  // default rounding: to nearest, ties to even
        return static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) / 100);
    }

    // Seconds to byte through float with truncation: 1.5 gives 14.70… and so 14, 10.5 gives 102.9…
    // and so 102; decoding 14 gives 1.428, so times do not round-trip exactly.
    static std::uint8_t timeByte(double seconds) {
        const float v = static_cast<float>(seconds);
        const float t = static_cast<float>(static_cast<long double>(v) * (500.0L / 51.0L));  // 1/0.102 = 500/51
        return static_cast<std::uint8_t>(static_cast<std::uint64_t>(t));
    }

    void collectA(Block& b) const {
        using namespace ref_offset;
        // flags refers into the block, so each change below lands in byte 37 at once, and bits
        // that no branch touches keep the old block's value.
        std::uint8_t& flags = b[modeFlags];
        flags = checked[kSoftStart] ? (flags | 0x10) : (flags & ~0x10);
        // Narrow band sets 0x08 and SSR sets 0x04 without clearing the other bit; only the no-band
        // branch clears both.
        if (checked[kNB]) {
            flags |= 0x08;
            put16(b, ppmUpper, 6431);
            put16(b, ppmLower, 2756);
        } else if (checked[kSSR]) {
            flags |= 0x04;
            put16(b, ppmUpper, 2878);
            put16(b, ppmLower, 796);
        } else {
            flags &= static_cast<std::uint8_t>(~0x0C);
            const unsigned upper[3] = {15312, 12862, 11637}, lower[3] = {3062, 5512, 6737};
            const int index = pos[kPpm] == 0 ? 0 : pos[kPpm] == 1 ? 1 : 2;
            put16(b, ppmUpper, upper[index]);
            put16(b, ppmLower, lower[index]);
        }
        // Angle and its copy get the same byte; the angle bar stays within 1..255, so the mask
        // drops nothing.
        b[angle] = b[angleCopy] = static_cast<std::uint8_t>(pos[kAngle] & 0xFF);
        // Runs after the band bits are set, on the same flags byte.
        invertRule(b, checked[kInv]);
        if (checked[kOLpro]) {
            flags |= 0x80;
            b[olPwm1] = pwmByte(spin[3]);
            b[olTime1] = timeByte(spin[0]);
            b[olPwm2] = pwmByte(spin[4]);
            b[olTime2] = timeByte(spin[1]);
            b[olPwm3] = pwmByte(spin[5]);
            b[olTime3] = timeByte(spin[2]);
        } else {
            flags &= static_cast<std::uint8_t>(~0x80);
        }
        // Item 0 clears 0x40 and 0x20, item 1 sets 0x40 and clears 0x20, and item 2 sets both,
        // which is the reading showA applies.
        if (lostItem == 0) flags &= static_cast<std::uint8_t>(~0x60);
        else if (lostItem == 1) flags = static_cast<std::uint8_t>((flags & ~0x20) | 0x40);
        else flags |= 0x60;
        // Back to the offset form: -127 gives 1 and 127 gives 255.
        b[neutral] = static_cast<std::uint8_t>((pos[kNeutral] + 128) & 0xFF);
        // Items 0..3 give 0x10, 0x20, 0x30 and 0x40, which showA maps back to the same items.
        b[sensitivity] = static_cast<std::uint8_t>((pos[kSensi] + 1) * 16);
        b[pwm1] = b[pwm2] = b[pwm3] = static_cast<std::uint8_t>(pos[kPwm] & 0xFF);
        // 20 below the PWM position; since positions start at 100, the byte is at least 80.
        b[pwm4] = static_cast<std::uint8_t>((pos[kPwm] - 20) & 0xFF);
        // All four slots get the same value, so whichever set showA reads later makes no
        // difference.
        for (std::size_t at : {damping1, damping2, damping3, damping4}) put16(b, at, pos[kDamping] & 0xFFFF);
    }

    // Applies the invert rule and overwrites bytes 18 and 54, the slots of pwm1 and olTime1; every
    // other byte of the old block passes through.
    void collectB(Block& b) const {
        invertRule(b, checked[kCk1]);
        b[ref_offset::pwmPower] = static_cast<std::uint8_t>(pos[kBar3] & 0xFF);
        b[ref_offset::proPtlTime] = static_cast<std::uint8_t>(pos[kBar2] & 0xFF);
    }
};

// ---------------------------------------------------------------------------
// Comparison and random input
// ---------------------------------------------------------------------------

// The first field where the product's editor and the reference differ, or "".
std::string firstDifference(const EditorState& product, const RefEditor& ref) {
    std::ostringstream out;
    out.precision(17);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto bar = static_cast<TrackBar>(i);
        if (product.position(bar) != ref.pos[i]) {
            out << componentName(bar) << " position: product " << product.position(bar) << ", reference " << ref.pos[i];
            return out.str();
        }
    }
    for (std::size_t i = 0; i < 6; ++i) {
        const auto box = static_cast<CheckBox>(i);
        if (product.checked(box) != ref.checked[i] || product.enabled(box) != ref.boxEnabled[i]) {
            out << componentName(box) << " checked/enabled: product " << product.checked(box) << "/"
                << product.enabled(box) << ", reference " << ref.checked[i] << "/" << ref.boxEnabled[i];
            return out.str();
        }
    }
    for (std::size_t i = 0; i < 6; ++i) {
        const auto edit = static_cast<SpinEdit>(i);
        if (product.value(edit) != ref.spin[i] || product.enabled(edit) != ref.spinEnabled) {
            out << componentName(edit) << " value/enabled: product " << product.value(edit) << "/"
                << product.enabled(edit) << ", reference " << ref.spin[i] << "/" << ref.spinEnabled;
            return out.str();
        }
    }
    if (product.lostPpmItem() != ref.lostItem) {
        out << "cbbLostPPM item: product " << product.lostPpmItem() << ", reference " << ref.lostItem;
        return out.str();
    }
    if (product.ppmVisible() != ref.ppmVisible) return "rztrPPM visible";
    for (std::size_t i = 0; i < 8; ++i) {
        const auto label = static_cast<ValueLabel>(i);
        if (product.text(label) != ref.label[i]) {
            out << componentName(label) << ": product \"" << product.text(label) << "\", reference \"" << ref.label[i]
                << "\"";
            return out.str();
        }
    }
    return "";
}

// Three characters per byte plus the terminator fit byte[4]; the dump in failure messages lets a
// block be replayed.
std::string hex(const Block& block) {
    std::string text;
    char byte[4];
    for (std::uint8_t value : block) {
        std::snprintf(byte, sizeof byte, "%02X ", value);
        text += byte;
    }
    return text;
}

using Rng = std::mt19937_64;

// Both bounds are inclusive; chance(rng, 30) is true for 30 of the 100 values 0..99.
int uniform(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
bool chance(Rng& rng, int percentage) { return uniform(rng, 0, 99) < percentage; }
template <typename T, std::size_t N>
T pick(Rng& rng, const T (&values)[N]) {
    return values[uniform(rng, 0, static_cast<int>(N) - 1)];
}

// Random bytes, with the interpreted fields often at the values where the
// rules change.
Block randomBlock(Rng& rng) {
    // Every byte is random first; selected fields are then overwritten with values next to the
    // decoders' thresholds and the encoders' constants.
    Block b{};
    for (auto& byte : b) byte = static_cast<std::uint8_t>(uniform(rng, 0, 255));
    auto put16 = [&](std::size_t at, int value) {
        b[at] = static_cast<std::uint8_t>(value >> 8);
        b[at + 1] = static_cast<std::uint8_t>(value);
    };
    if (chance(rng, 60)) {  // flag combinations, band bits most of all
        static const int kBandBits[] = {0x00, 0x04, 0x08, 0x0C};
        // Clears the two band bits and puts in one of the four combinations, including both bits
        // at once.
        b[ref_offset::modeFlags] = static_cast<std::uint8_t>((b[ref_offset::modeFlags] & ~0x0C) | pick(rng, kBandBits));
    }
    if (chance(rng, 50)) {
        // Values on either side of the thresholds 12281 and 15007, the encoder's upper constants,
        // and the extremes.
        static const int kUpper[] = {0, 1, 12280, 12281, 12282, 15006, 15007, 15008, 15312, 12862, 11637, 6431, 0xFFFF};
        put16(ref_offset::ppmUpper, pick(rng, kUpper));
    }
    if (chance(rng, 30)) b[ref_offset::setSelect] = static_cast<std::uint8_t>(b[ref_offset::setSelect] ^ 0x40);
    if (chance(rng, 40)) {
        // Values around the decoder's steps at 0x20, 0x30 and 0x40, plus the encoder's 0x10.
        static const int kSensi[] = {0x00, 0x05, 0x0F, 0x10, 0x1F, 0x20, 0x2F, 0x30, 0x3F, 0x40, 0x41, 0xFF};
        b[ref_offset::sensitivity] = static_cast<std::uint8_t>(pick(rng, kSensi));
    }
    if (chance(rng, 30)) {
        // Byte values at range limits: 0 lies below the angle minimum and gives a clamped neutral,
        // 99 to 101 straddle the PWM minimum, and 127 to 129 lie around the neutral offset.
        static const int kEdges[] = {0, 1, 2, 99, 100, 101, 127, 128, 129, 254, 255};
        b[ref_offset::angle] = static_cast<std::uint8_t>(pick(rng, kEdges));
        b[ref_offset::neutral] = static_cast<std::uint8_t>(pick(rng, kEdges));
        b[ref_offset::pwm1] = static_cast<std::uint8_t>(pick(rng, kEdges));
        b[ref_offset::pwm2] = static_cast<std::uint8_t>(pick(rng, kEdges));
        b[ref_offset::proPtlTime] = static_cast<std::uint8_t>(pick(rng, kEdges));
    }
    if (chance(rng, 40)) {
        // Values around the 50..600 limits and far beyond them, so clamping shows; the else branch
        // supplies in-range values in about 30% of blocks.
        static const int kDamping[] = {0, 1, 49, 50, 51, 255, 256, 599, 600, 601, 0x7FFF, 0xFFFF};
        put16(ref_offset::damping1, pick(rng, kDamping));
        put16(ref_offset::damping2, pick(rng, kDamping));
    } else if (chance(rng, 50)) {  // in range, so the bar takes it unlimited
        put16(ref_offset::damping1, uniform(rng, 50, 600));
        put16(ref_offset::damping2, uniform(rng, 50, 600));
    }
    if (chance(rng, 30)) {
        // Levels for the six protection bytes 53..58; 73, 102 and 153 are what the encoder makes
        // of the default levels 29, 40 and 60 percent, and 102 is also what it makes of 10.5 s.
        static const int kLevels[] = {0, 1, 50, 73, 82, 83, 87, 91, 95, 99, 102, 153, 254, 255};
        for (std::size_t at = ref_offset::olPwm1; at <= ref_offset::olTime3; ++at)
            b[at] = static_cast<std::uint8_t>(pick(rng, kLevels));
    }
    return b;
}

// A value a user can enter in a spin edit: a step of the spin buttons, a
// typed one-decimal number, or any number inside the range.
double userSpinValue(Rng& rng, SpinEdit edit) {
    const double low = EditorState::minimum(edit), high = EditorState::maximum(edit);
    switch (uniform(rng, 0, 2)) {
    case 0: {
        const double step = EditorState::step(edit);
        // 1e-9 keeps a quotient that lands just below a whole number from losing the last step.
        const int steps = static_cast<int>((high - low) / step + 1e-9);
        return low + step * uniform(rng, 0, steps);
    }
    case 1: {
        const int tenths = uniform(rng, static_cast<int>(low * 10), static_cast<int>(high * 10));
        // The value goes through text, so it is exactly the double that a typed "3.7" parses to.
        return std::stod(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
    }
    default: return std::uniform_real_distribution<double>(low, high)(rng);
    }
}

// One random user step, applied to both sides; `what` describes it.
void randomStep(Rng& rng, EditorState& product, RefEditor& ref, std::string& what) {
    // 0–29 moves a bar, 30–54 a box, 55–69 a spin value, 70–77 the lost-PPM item, 78–93 a family A
    // decode and 94–99 a family B decode.
    const int kind = uniform(rng, 0, 99);
    if (kind < 30) {
        // The PPM bar is not among them; it moves only through decodes and handlers.
        static const Bar kUserBars[] = {kAngle, kNeutral, kDamping, kPwm, kSensi, kBar3, kBar2};
        const Bar bar = pick(rng, kUserBars);
        int wanted = uniform(rng, kBars[bar].minimum, kBars[bar].maximum);
        if (chance(rng, 10)) wanted += chance(rng, 50) ? 1000 : -1000;  // limited by the bar
        what = std::string("setPosition ") + componentName(static_cast<TrackBar>(bar)) + " " + std::to_string(wanted);
        product.setPosition(static_cast<TrackBar>(bar), wanted);
        ref.setPosition(bar, wanted);
    } else if (kind < 55) {
        // NB and SSR are listed twice so that band switches come up more often.
        static const Box kBoxes[] = {kSoftStart, kInv, kNB, kNB, kSSR, kSSR, kOLpro, kCk1};
        const Box box = pick(rng, kBoxes);
        // A user cannot click a disabled box; code can (the decoders do), so
        // now and then the state is set all the same, to reach the handlers'
        // refusal paths (narrow band while SSR is checked and the mirror case).
        const bool byCode = !ref.boxEnabled[box] && chance(rng, 30);
        if (!ref.boxEnabled[box] && !byCode) {
            what = "click on a disabled box (ignored)";
            return;
        }
        // Every box step toggles the box.
        const bool state = !ref.checked[box];
        what = std::string(byCode ? "code: setChecked " : "setChecked ") + componentName(static_cast<CheckBox>(box)) +
               (state ? " on" : " off");
        product.setChecked(static_cast<CheckBox>(box), state);
        ref.setChecked(box, state);
    } else if (kind < 70) {
        const auto edit = static_cast<SpinEdit>(uniform(rng, 0, 5));
        if (!ref.spinEnabled) {
            what = "edit in a disabled spin edit (ignored)";
            return;
        }
        const double value = userSpinValue(rng, edit);
        std::ostringstream text;
        text.precision(17);
        text << "setValue " << componentName(edit) << " " << value;
        what = text.str();
        product.setValue(edit, value);
        // The reference stores the value as given, so the product must keep it unchanged too.
        ref.spin[static_cast<std::size_t>(edit)] = value;
    } else if (kind < 78) {
        const int item = uniform(rng, 0, 2);
        what = "setLostPpmItem " + std::to_string(item);
        product.setLostPpmItem(item);
        ref.lostItem = item;
    } else {
        const Block block = randomBlock(rng);
        const bool familyA = kind < 94;
        what = std::string(familyA ? "ShowParamsFamilyA " : "ShowParamsFamilyB ") + hex(block);
        if (familyA) {
            ShowParamsFamilyA(product, block.data());
            ref.showA(block);
        } else {
            ShowParamsFamilyB(product, block.data());
            ref.showB(block);
        }
    }
}

// A fixed seed, printed in every failure, so that a failing session replays exactly.
constexpr std::uint64_t kSeed = 0x5EED'C0DEC'0001ULL;

// Decoding direction: random sessions of user steps and decodes of random
// blocks; after every step the whole editor (positions, check and enabled
// states, spin values, combo item, label texts) must match the reference.
TEST(CodecReference, EditorMatchesReferenceThroughRandomSessions) {
    if (!kX87LongDouble) GTEST_SKIP() << "the reference needs the 64-bit-mantissa long double";
    Rng rng(kSeed);
    int decodes = 0;
    for (int session = 0; session < 400; ++session) {
        // About one session in four uses a comma, which changes every one-decimal label.
        const char separator = chance(rng, 25) ? ',' : '.';
        EditorState product(separator);
        RefEditor ref(separator);
        // The freshly built states must agree before any step.
        ASSERT_EQ(firstDifference(product, ref), "") << "initial state, separator '" << separator << "'";
        for (int stepIndex = 0; stepIndex < 30; ++stepIndex) {
            std::string what;
            randomStep(rng, product, ref, what);
            // Decode steps are recognised by their description, which starts with "Show".
            if (what.rfind("Show", 0) == 0) ++decodes;
            const std::string difference = firstDifference(product, ref);
            ASSERT_EQ(difference, "") << "seed " << kSeed << ", session " << session << ", step " << stepIndex
                                      << ": " << what;
        }
    }
    // 400 sessions of 30 steps with 22% decodes give about 2640; 2000 or fewer would mean the step
    // mix has changed.
    EXPECT_GT(decodes, 2000);  // the sessions really decoded thousands of blocks
}

// Encoding direction: editor states reached by random sessions (user steps,
// band switches, decodes) encoded by both families' encoders into random
// earlier blocks; the products' blocks must equal the reference's byte for
// byte, the bytes no encoder owns included.
TEST(CodecReference, EncodedBlocksMatchReference) {
    if (!kX87LongDouble) GTEST_SKIP() << "the reference needs the 64-bit-mantissa long double";
    // A different seed keeps this sequence apart from the first test's.
    Rng rng(kSeed + 1);
    for (int session = 0; session < 1000; ++session) {
        const char separator = chance(rng, 25) ? ',' : '.';
        EditorState product(separator);
        RefEditor ref(separator);
        // Zero steps is allowed, so the encoders also see the freshly created state.
        const int steps = uniform(rng, 0, 25);
        for (int stepIndex = 0; stepIndex < steps; ++stepIndex) {
            std::string what;
            randomStep(rng, product, ref, what);
        }
        ASSERT_EQ(firstDifference(product, ref), "") << "seed " << kSeed + 1 << ", session " << session;
        for (int encode = 0; encode < 4; ++encode) {
            const Block old = randomBlock(rng);
            // Alternates the families, so each session's state goes through both encoders twice.
            const bool familyA = encode % 2 == 0;
            // Both encoders start from the same old block, so the bytes neither of them writes
            // must also stay equal.
            Block fromProduct = old, fromReference = old;
            if (familyA) {
                CollectParamsFamilyA(product, fromProduct.data());
                ref.collectA(fromReference);
            } else {
                CollectParamsFamilyB(product, fromProduct.data());
                ref.collectB(fromReference);
            }
            for (std::size_t at = 0; at < old.size(); ++at) {
                // int{} makes the bytes print as numbers rather than characters; ASSERT stops at
                // the first differing byte, so the message names one field.
                ASSERT_EQ(int{fromProduct[at]}, int{fromReference[at]})
                    << "seed " << kSeed + 1 << ", session " << session << ", "
                    << (familyA ? "CollectParamsFamilyA" : "CollectParamsFamilyB") << ": first difference at byte "
                    << at << " (" << blockFieldName(at) << ")\nold block " << hex(old) << "\nproduct   "
                    << hex(fromProduct) << "\nreference " << hex(fromReference);
            }
        }
    }
}

}  // namespace
}  // namespace ps::params
