#include "firmware/random_byte_source.h"

#include <memory>
#include <random>

namespace ps::firmware {

RandomByteSource standardRandomBytes() {
    struct Generator {
        std::mt19937 engine{std::random_device{}()};
        std::uniform_int_distribution<int> distribution{0, kMaxRandomByte};
    };
    // Shared so that copies of the source draw from one sequence.
    auto generator = std::make_shared<Generator>();
    return [generator] { return static_cast<std::uint8_t>(generator->distribution(generator->engine)); };
}

}  // namespace ps::firmware
