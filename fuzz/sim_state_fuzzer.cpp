// The simulator's JSON state from a file on the command line: any text must
// either load or be refused with a message; an accepted state must survive
// writing it out and reading it back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "sim/sim_state_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const ps::sim::SimState state = ps::sim::parseSimState(text);
        const std::string written = ps::sim::formatSimState(state);
        if (ps::sim::formatSimState(ps::sim::parseSimState(written)) != written) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
