#pragma once
// The simulated adapter of a run (--simulate[=STATE.json]): loaded from the
// state file or the demonstration device, and written back with
// --save-sim-state=FILE when the run ends, whatever its outcome.

#include <filesystem>
#include <optional>

#include "sim/simulated_adapter.h"

namespace ps::cli {

class Simulation {
public:
    // `stateFile`: the JSON state to start from, or nothing for the
    // demonstration device. Throws UsageError when the file cannot be read
    // or is not a simulator state.
    Simulation(const std::optional<std::filesystem::path>& stateFile,
               std::optional<std::filesystem::path> saveFile);

    sim::SimulatedAdapter& adapter() { return adapter_; }

    // Writes the state to the --save-sim-state file, if one was given.
    // Throws std::runtime_error naming the file when that fails.
    void save() const;

private:
    sim::SimulatedAdapter adapter_;
    std::optional<std::filesystem::path> saveFile_;
};

}  // namespace ps::cli
