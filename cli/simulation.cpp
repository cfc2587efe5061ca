/*
 * Builds the run's simulated adapters from a state file, or from a default SimSetup when no file
 * is given. It hands the adapters out with path prefixes for lookup and writes their final states
 * back on save. The several_ flag taken from the setup shapes both the prefixes and the saved
 * form.
 */
#include "cli/simulation.h"

#include <stdexcept>
#include <string>

#include "cli/cli_error.h"
#include "sim/sim_setup.h"

namespace ps::cli {

namespace {

sim::SimSetup initialSetup(const std::optional<std::filesystem::path>& stateFile) {
    if (!stateFile) return sim::SimSetup{};
    try {
        return sim::loadSimSetupFile(*stateFile);
    } catch (const std::runtime_error& error) {
        // Any runtime_error from loading becomes a UsageError, so a bad state file counts as wrong
        // input (exit 2), and the message adds what to give instead.
        throw UsageError(std::string(error.what()) +
                         "\nGive a state file as --save-sim-state writes it, or --simulate alone for the demo servo.");
    }
}

}  // namespace

Simulation::Simulation(const std::optional<std::filesystem::path>& stateFile,
                       std::optional<std::filesystem::path> saveFile)
    : saveFile_(std::move(saveFile)) {
    sim::SimSetup setup = initialSetup(stateFile);
    several_ = setup.several;
    for (sim::SimState& state : setup.adapters) {
        adapters_.push_back(std::make_unique<sim::SimulatedAdapter>(std::move(state)));
    }
}

std::vector<sim::NamedSimAdapter> Simulation::namedAdapters() {
    std::vector<sim::NamedSimAdapter> named;
    for (std::size_t index = 0; index < adapters_.size(); ++index) {
        named.push_back({adapters_[index].get(), sim::simAdapterPathPrefix(index, several_)});
    }
    return named;
}

std::optional<sim::NamedSimAdapter> Simulation::adapterAt(const std::string& path) {
    for (const sim::NamedSimAdapter& named : namedAdapters()) {
        // Adapters are tried in order, and the first one whose prefix begins the path is chosen.
        if (path.starts_with(named.pathPrefix)) return named;
    }
    return std::nullopt;
}

void Simulation::save() const {
    if (!saveFile_) return;
    sim::SimSetup setup{{}, several_};
    for (const auto& adapter : adapters_) setup.adapters.push_back(adapter->finalState());
    sim::saveSimSetupFile(setup, *saveFile_);
}

}  // namespace ps::cli
