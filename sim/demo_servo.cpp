/*
 * Builds the two parameter blocks of the simulator's demo servo: its current settings and what a
 * factory default restores. Both come from makeBlock(), which writes one Settings value into fixed
 * offsets, copies the fields the block stores more than once, and then adds what the two share:
 * production date, overload levels, name and a few bytes kept as the servo holds them.
 */
#include "sim/demo_servo.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace ps::sim {

namespace {

// Offsets in the servo's block; the editor's codec owns the full layout.
constexpr std::size_t kPpmUpper = 0;
constexpr std::size_t kPpmLower = 2;
constexpr std::size_t kAngle = 4;
constexpr std::size_t kAngleCopy = 5;
constexpr std::size_t kNeutral = 6;
constexpr std::size_t kDamping1 = 10;
constexpr std::size_t kSensitivity = 12;
constexpr std::size_t kPwm4 = 15;
constexpr std::size_t kPwm3 = 17;
constexpr std::size_t kPwm1 = 18;
constexpr std::size_t kPwm2 = 19;
constexpr std::size_t kModeFlags = 37;
constexpr std::size_t kDamping2 = 39;
constexpr std::size_t kDamping3 = 41;
constexpr std::size_t kDamping4 = 43;
constexpr std::size_t kProdDay = 48;
constexpr std::size_t kProdMonth = 49;
constexpr std::size_t kProdYear = 50;
constexpr std::size_t kOverloadLevels = 53;
constexpr std::size_t kName = 64;
constexpr std::size_t kNameLength = 8;

constexpr std::uint8_t kInvertCompanion = 0x01;
constexpr std::uint8_t kInvert = 0x02;
constexpr std::uint8_t kSoftStart = 0x10;
constexpr std::uint8_t kLostPpmHold = 0x40;
constexpr std::uint8_t kOverloadProtect = 0x80;

// Stores big-endian, high byte first: 220 becomes 0x00 at offset and 0xDC at offset + 1.
void put16(ServoBlock& block, std::size_t offset, std::uint16_t value) {
    block[offset] = static_cast<std::uint8_t>(value >> 8);
    block[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

struct Settings {
    std::uint16_t ppmUpper;
    std::uint16_t ppmLower;
    std::uint8_t angle;
    std::uint8_t neutral;  // offset + 128
    std::uint16_t damping;
    std::uint8_t sensitivity;
    std::uint8_t pwm;
    std::uint8_t modeFlags;
};

ServoBlock makeBlock(const Settings& settings) {
    // Value-initialised, so every byte no setting or constant reaches stays zero.
    ServoBlock block{};
    put16(block, kPpmUpper, settings.ppmUpper);
    put16(block, kPpmLower, settings.ppmLower);
    block[kAngle] = settings.angle;
    block[kAngleCopy] = settings.angle;
    block[kNeutral] = settings.neutral;
    // The same damping value goes into all four damping fields.
    for (const std::size_t offset : {kDamping1, kDamping2, kDamping3, kDamping4}) {
        put16(block, offset, settings.damping);
    }
    block[kSensitivity] = settings.sensitivity;
    block[kPwm1] = settings.pwm;
    block[kPwm2] = settings.pwm;
    block[kPwm3] = settings.pwm;
    // The fourth PWM byte sits 20 below the other three: 200 gives 180, 255 gives 235.
    block[kPwm4] = static_cast<std::uint8_t>(settings.pwm - 20);
    block[kModeFlags] = settings.modeFlags;

    block[kProdDay] = 7;
    block[kProdMonth] = 3;
    block[kProdYear] = 21;
    constexpr std::uint8_t levels[] = {153, 14, 102, 49, 74, 102};
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        block[kOverloadLevels + i] = levels[i];
    }
    constexpr std::string_view name = "SVA-1509";
    // Checked at compile time, so a name of another length cannot overrun the eight name bytes.
    static_assert(name.size() == kNameLength);
    for (std::size_t i = 0; i < kNameLength; ++i) {
        block[kName + i] = static_cast<std::uint8_t>(name[i]);
    }
    // Bytes the tool never interprets still hold the servo's own values; they
    // must come back unchanged from every write.
    for (const auto& [offset, value] : {std::pair<std::size_t, std::uint8_t>{7, 0x5A}, {8, 0x03}, {9, 0xC8},
                                        {72, 0x11}, {73, 0x2D}, {94, 0xEE}}) {
        block[offset] = value;
    }
    return block;
}

}  // namespace

ServoBlock demoServoBlock() {
    // The mode flags combine to 0x80 | 0x40 | 0x10 | 0x02 | 0x01 = 0xD3.
    return makeBlock(Settings{
        .ppmUpper = 12862,
        .ppmLower = 5512,
        .angle = 120,
        .neutral = 128 + 6,
        .damping = 220,
        .sensitivity = 0x20,
        .pwm = 200,
        .modeFlags = kOverloadProtect | kLostPpmHold | kSoftStart | kInvert | kInvertCompanion,
    });
}

ServoBlock demoFactoryBlock() {
    // Shares every fixed byte with the current block; only the Settings differ, with no mode flag
    // set.
    return makeBlock(Settings{
        .ppmUpper = 15312,
        .ppmLower = 3062,
        .angle = 100,
        .neutral = 128,
        .damping = 300,
        .sensitivity = 0x20,
        .pwm = 255,
        .modeFlags = 0,
    });
}

}  // namespace ps::sim
