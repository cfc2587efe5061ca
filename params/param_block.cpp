/*
 * Reads the servo's name text, its production date text and the factory-default rule from a
 * parameter block, by fixed byte offsets. Each function only reads the block.
 */
#include "params/param_block.h"

namespace ps::params {

std::string servoNameText(const std::uint8_t* block) {
    std::string name;
    name.reserve(field::nameLength);
    for (std::size_t index = 0; index < field::nameLength; ++index) {
        const std::uint8_t character = block[field::nameChars + index];
        if (character == 0) break;
        name.push_back(character == '*' ? ' ' : static_cast<char>(character));
    }
    return name;
}

std::string productionDateText(const std::uint8_t* block) {
    // Each byte is promoted to int before the sums, so a year byte of 255 gives "2255".
    return std::to_string(block[field::prodYear] + 2000) + "/" + std::to_string(block[field::prodMonth]) + "/" +
           std::to_string(block[field::prodDay]);
}

bool productionDateRule(const std::uint8_t* block) {
    const std::uint8_t year = block[field::prodYear];
    const std::uint8_t month = block[field::prodMonth];
    // Example: year 20 with month 4 gives false, year 20 with month 5 gives true, and year 21
    // gives true for any month.
    return year > 20 || (year == 20 && month >= 5);
}

}  // namespace ps::params
