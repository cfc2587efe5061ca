#include "firmware/firmware_header.h"

#include "firmware/hex_pair.h"

namespace ps::firmware {

std::string withoutBlanks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char character : text) {
        if (character != ' ') {
            result.push_back(character);
        }
    }
    return result;
}

FirmwareHeader readHeader(std::string_view line) {
    using namespace header_layout;
    FirmwareHeader header;
    for (std::size_t index = 0; index < kModelSize; ++index) {
        header.model[index] = hexPair(line, kModelPosition + 2 * index);
    }
    // The 1-based position 6 becomes offset 5; substr stops at the line's end, so a short line
    // gives a shorter name and a line of five characters or fewer gives none.
    const std::size_t nameStart = kNamePosition - 1;
    if (nameStart < line.size()) {
        header.moduleName = withoutBlanks(line.substr(nameStart, kNameLength));
    }
    header.hasMarker = line.find(kMarker) != std::string_view::npos;
    return header;
}

}  // namespace ps::firmware
