/*
 * Works out which bits of a parameter block the editor's decoder reads, so that two blocks can be
 * compared outside those bits. interpretedBits builds a per-byte mask that depends on the family
 * and on the block's own flags and set selection. uninterpretedDifferences takes the masks of both
 * blocks and reports the bytes whose differing bits fall outside what both read.
 */
#include "cli/block_comparison.h"

namespace ps::cli {

namespace {

namespace field = params::field;
namespace mode_flag = params::mode_flag;

// Marks count consecutive bytes from offset as fully read (0xFF).
void readWhole(std::array<std::uint8_t, params::kBlockSize>& bits, std::size_t offset, std::size_t count = 1) {
    for (std::size_t index = 0; index < count; ++index) bits[offset + index] = 0xFF;
}

}  // namespace

std::array<std::uint8_t, params::kBlockSize> interpretedBits(params::EditorPage family,
                                                            const params::ParamBlock& block) {
    std::array<std::uint8_t, params::kBlockSize> bits{};
    const std::uint8_t flags = block[field::modeFlags];
    // Family B reads two whole bytes and only the invert bit of the mode flags.
    if (family == params::EditorPage::FamilyB) {
        readWhole(bits, field::pwmPower);
        readWhole(bits, field::proPtlTime);
        bits[field::modeFlags] = mode_flag::invert;
        return bits;
    }
    const bool narrowBand = (flags & mode_flag::narrowBand) != 0;
    // Narrow band takes precedence, so the SSR flag counts only when narrow band is clear. That is
    // also why the SSR bit is read only then.
    const bool ssrMode = !narrowBand && (flags & mode_flag::ssrMode) != 0;
    const bool lostHold = (flags & mode_flag::lostPpmHold) != 0;
    const bool overload = (flags & mode_flag::overloadProtect) != 0;

    std::uint8_t flagBits = mode_flag::softStart | mode_flag::narrowBand | mode_flag::invert |
                            mode_flag::overloadProtect | mode_flag::lostPpmHold;
    if (!narrowBand) flagBits |= mode_flag::ssrMode;
    if (lostHold) flagBits |= mode_flag::lostPpmNeutral;
    bits[field::modeFlags] = flagBits;

    // The two pulse-limit bytes are read only in the plain band mode, neither narrow nor SSR.
    if (!narrowBand && !ssrMode) readWhole(bits, field::ppmUpper, 2);
    readWhole(bits, field::angle);
    readWhole(bits, field::neutral);
    readWhole(bits, field::sensitivity);
    bits[field::setSelect] = params::kSetSelectSet2;
    // Only the PWM and damping set that the block selects is marked; the other set's bytes stay
    // unread.
    if ((block[field::setSelect] & params::kSetSelectSet2) != 0) {
        readWhole(bits, field::pwm2);
        readWhole(bits, field::damping2, 2);
    } else {
        readWhole(bits, field::pwm1);
        readWhole(bits, field::damping1, 2);
    }
    if (overload) readWhole(bits, field::olPwm1, 6);
    return bits;
}

std::vector<ByteDifference> uninterpretedDifferences(params::EditorPage family, const params::ParamBlock& first,
                                                     const params::ParamBlock& second) {
    const auto firstBits = interpretedBits(family, first);
    const auto secondBits = interpretedBits(family, second);
    std::vector<ByteDifference> differences;
    for (std::size_t offset = 0; offset < params::kBlockSize; ++offset) {
        // A bit counts as interpreted only if both blocks' decoders read it. For example, with
        // overload protection on in only one block, the six protection-level bytes are compared in
        // full.
        const auto readFromBoth = static_cast<std::uint8_t>(firstBits[offset] & secondBits[offset]);
        // A byte is reported when a differing bit lies outside that common mask; a difference only
        // in the invert flag, which both read, is not reported.
        if (((first[offset] ^ second[offset]) & ~readFromBoth & 0xFF) != 0) {
            differences.push_back({offset, first[offset], second[offset]});
        }
    }
    return differences;
}

}  // namespace ps::cli
