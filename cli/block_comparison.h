#pragma once
// Which bits of a parameter block the editor interprets, and the bytes in
// which two blocks differ outside them: what a comparison of two
// configuration files shows besides the settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "params/param_block.h"
#include "params/params_front_end.h"

namespace ps::cli {

// Per byte of `block`, the bits that `family`'s decoder reads from this very
// block: for the first family the band flags decide whether the pulse limit
// is read, the set selection which PWM/damping set, protection whether the
// levels are; invertCompanion is never read. Name and production date are
// the information box's, not the editor's.
std::array<std::uint8_t, params::kBlockSize> interpretedBits(params::EditorPage family,
                                                            const params::ParamBlock& block);

struct ByteDifference {
    std::size_t offset;
    std::uint8_t first;
    std::uint8_t second;
};

// The bytes that differ in a bit the editor does not read from both blocks,
// in offset order.
std::vector<ByteDifference> uninterpretedDifferences(params::EditorPage family, const params::ParamBlock& first,
                                                     const params::ParamBlock& second);

}  // namespace ps::cli
