#pragma once
// The simulated adapters of a run (--simulate[=STATE.json]): loaded from the
// state file (one adapter, or several in the "adapters" form) or the
// demonstration device, and written back in the same form with
// --save-sim-state=FILE when the run ends, whatever its outcome.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_controller.h"
#include "sim/simulated_adapter.h"

namespace ps::cli {

class Simulation {
public:
    // `stateFile`: the JSON state to start from, or nothing for the
    // demonstration device. Throws UsageError when the file cannot be read
    // or is not a simulator state.
    Simulation(const std::optional<std::filesystem::path>& stateFile,
               std::optional<std::filesystem::path> saveFile);

    // The first adapter.
    sim::SimulatedAdapter& adapter() { return *adapters_.front(); }
    std::size_t adapterCount() const { return adapters_.size(); }
    // Every adapter with the path prefix its devices are listed under.
    std::vector<sim::NamedSimAdapter> namedAdapters();
    // The adapter whose devices are listed under `path`, if any.
    std::optional<sim::NamedSimAdapter> adapterAt(const std::string& path);

    // Writes the state to the --save-sim-state file, if one was given.
    // Throws std::runtime_error naming the file when that fails.
    void save() const;

private:
    std::vector<std::unique_ptr<sim::SimulatedAdapter>> adapters_;
    bool several_ = false;
    std::optional<std::filesystem::path> saveFile_;
};

}  // namespace ps::cli
