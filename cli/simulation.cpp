#include "cli/simulation.h"

#include <stdexcept>
#include <string>

#include "cli/cli_error.h"
#include "sim/sim_state_json.h"

namespace ps::cli {

namespace {

sim::SimState initialState(const std::optional<std::filesystem::path>& stateFile) {
    if (!stateFile) return sim::SimState{};
    try {
        return sim::loadSimStateFile(*stateFile);
    } catch (const std::runtime_error& error) {
        throw UsageError(std::string(error.what()) +
                         "\nGive a state file as --save-sim-state writes it, or --simulate alone for the demo servo.");
    }
}

}  // namespace

Simulation::Simulation(const std::optional<std::filesystem::path>& stateFile,
                       std::optional<std::filesystem::path> saveFile)
    : adapter_(initialState(stateFile)), saveFile_(std::move(saveFile)) {}

void Simulation::save() const {
    if (saveFile_) sim::saveSimStateFile(adapter_.state(), *saveFile_);
}

}  // namespace ps::cli
