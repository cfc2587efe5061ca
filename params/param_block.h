#pragma once
// The servo's 95-byte parameter block: its field map, the mode flag bits, the
// band mode limits, and the two texts the tool takes from it (servo name and
// production date).
//
// The block carries no family mark, length or checksum; which fields mean
// anything depends on the servo family the identify command reported.
// Multi-byte fields are unsigned and big-endian (lower offset = high byte).
// Every byte not named here belongs to the servo and is never changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ps::params {

inline constexpr std::size_t kBlockSize = 95;
using ParamBlock = std::array<std::uint8_t, kBlockSize>;
static_assert(sizeof(ParamBlock) == kBlockSize);

// Byte offsets of the fields. Two-byte fields name their high byte.
namespace field {
inline constexpr std::size_t ppmUpper = 0;      // 2 bytes, counts of 8/49 us
inline constexpr std::size_t ppmLower = 2;      // 2 bytes, counts of 8/49 us
inline constexpr std::size_t angle = 4;         // 1..255
inline constexpr std::size_t angleCopy = 5;     // written equal to angle, never read
inline constexpr std::size_t neutral = 6;       // offset + 128
inline constexpr std::size_t damping1 = 10;     // 2 bytes, set 1
inline constexpr std::size_t sensitivity = 12;  // (level + 1) * 16
inline constexpr std::size_t pwm4 = 15;         // set 4: pwm1 - 20 (mod 256)
inline constexpr std::size_t pwm3 = 17;         // set 3
inline constexpr std::size_t pwm1 = 18;         // set 1, counts of 100/255 %
inline constexpr std::size_t pwm2 = 19;         // set 2
inline constexpr std::size_t modeFlags = 37;    // bits: see mode_flag
inline constexpr std::size_t setSelect = 38;    // bit 6: show set 2; read only
inline constexpr std::size_t damping2 = 39;     // 2 bytes
inline constexpr std::size_t damping3 = 41;     // 2 bytes
inline constexpr std::size_t damping4 = 43;     // 2 bytes
inline constexpr std::size_t prodDay = 48;
inline constexpr std::size_t prodMonth = 49;
inline constexpr std::size_t prodYear = 50;     // year - 2000
inline constexpr std::size_t olPwm1 = 53;       // overload levels: PWM counts of 100/255 %,
inline constexpr std::size_t olTime1 = 54;      // time counts of 0.102 s
inline constexpr std::size_t olPwm2 = 55;
inline constexpr std::size_t olTime2 = 56;
inline constexpr std::size_t olPwm3 = 57;
inline constexpr std::size_t olTime3 = 58;
inline constexpr std::size_t nameChars = 64;    // 8 single-byte characters
inline constexpr std::size_t nameLength = 8;
// The second family's fields share offsets with the first family's.
inline constexpr std::size_t pwmPower = 18;     // counts of 100/255 %
inline constexpr std::size_t proPtlTime = 54;   // tenths of a second

static_assert(nameChars + nameLength <= kBlockSize);
static_assert(damping4 + 2 <= kBlockSize);
}  // namespace field

// Bits of field::modeFlags.
namespace mode_flag {
inline constexpr std::uint8_t invertCompanion = 0x01;  // toggled with every change of invert
inline constexpr std::uint8_t invert = 0x02;
inline constexpr std::uint8_t ssrMode = 0x04;
inline constexpr std::uint8_t narrowBand = 0x08;       // wins over ssrMode when both are set
inline constexpr std::uint8_t softStart = 0x10;
inline constexpr std::uint8_t lostPpmNeutral = 0x20;   // only with lostPpmHold
inline constexpr std::uint8_t lostPpmHold = 0x40;
inline constexpr std::uint8_t overloadProtect = 0x80;
}  // namespace mode_flag

// Bit of field::setSelect: the editor shows set 2 (pwm2, damping2).
inline constexpr std::uint8_t kSetSelectSet2 = 0x40;

// Accepted input pulse width limits per band mode (microseconds x 49/8,
// rounded down).
struct BandLimits {
    std::uint16_t upper;
    std::uint16_t lower;
};
inline constexpr BandLimits kNarrowBandLimits{6431, 2756};   // 450~1050 us
inline constexpr BandLimits kSanwaSsrLimits{2878, 796};      // 130~470 us
// Standard band, by PPM range position 0, 1, 2.
inline constexpr std::array<BandLimits, 3> kStandardLimits{{
    {15312, 3062},   // 500~2500 us
    {12862, 5512},   // 900~2100 us
    {11637, 6737},   // 1100~1900 us
}};
// ppmUpper thresholds of the decoder: 15007 and above is position 0,
// 12281..15006 position 1, 12280 and below position 2.
inline constexpr std::uint16_t kPpmPosition0From = 15007;
inline constexpr std::uint16_t kPpmPosition1From = 12281;

// Big-endian 16-bit access; `block` holds at least offset + 2 bytes.
inline std::uint16_t readU16(const std::uint8_t* block, std::size_t offset) {
    return static_cast<std::uint16_t>((block[offset] << 8) | block[offset + 1]);
}
inline void writeU16(std::uint8_t* block, std::size_t offset, std::uint16_t value) {
    block[offset] = static_cast<std::uint8_t>(value >> 8);
    block[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// The servo's name: nameChars with every '*' replaced by a blank, ending at
// the first zero byte or after eight characters. `block`: at least 95 bytes,
// only read.
std::string servoNameText(const std::uint8_t* block);

// "year/month/day" in plain decimals, year = prodYear + 2000, e.g. "2021/3/7".
// No field is checked for range.
std::string productionDateText(const std::uint8_t* block);

// Whether the factory default command is offered for a first-family servo:
// produced in May 2020 or later (prodYear > 20, or == 20 and prodMonth >= 5).
bool productionDateRule(const std::uint8_t* block);

}  // namespace ps::params
