#pragma once
// What --simulate starts from: one simulated adapter (the state of
// sim/sim_state_json.h) or several, as
//   {"adapters": [ {<state>}, {<state>}, ... ]}
// each element of the same shape as a whole one-adapter state. A setup is
// written back in the form it was read in.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_state.h"

namespace ps::sim {

struct SimSetup {
    std::vector<SimState> adapters{SimState{}};
    bool several = false;  // read from the "adapters" form
};

// Throws std::runtime_error with the key's path ("adapters[1].servo.block: ...").
SimSetup parseSimSetup(std::string_view text);
SimSetup loadSimSetupFile(const std::filesystem::path& path);

std::string formatSimSetup(const SimSetup& setup);
// Replaces the file; throws std::runtime_error naming it when writing fails.
void saveSimSetupFile(const SimSetup& setup, const std::filesystem::path& path);

}  // namespace ps::sim
