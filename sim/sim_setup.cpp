/*
 * Reads and writes the simulator's setup as JSON: either one adapter state as the whole document,
 * or an object whose only key "adapters" lists 1 to 64 states. Each state is parsed and formatted
 * by the single-state functions, and the several flag records which form was read so formatting
 * gives that form back.
 */
#include "sim/sim_setup.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/path_text.h"
#include "sim/sim_state_json.h"

namespace ps::sim {

namespace {

constexpr std::size_t kMaxAdapters = 64;

}  // namespace

SimSetup parseSimSetup(std::string_view text) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string("simulator state is not valid JSON: ") + error.what());
    }
    // Any document that is not an object with an "adapters" key is parsed whole as one adapter
    // state.
    if (!document.is_object() || !document.contains("adapters")) {
        return SimSetup{{parseSimState(text)}, false};
    }
    if (document.size() != 1) {
        for (const auto& item : document.items()) {
            if (item.key() != "adapters") {
                throw std::runtime_error(item.key() + ": unknown key beside \"adapters\" (each adapter holds its own)");
            }
        }
    }
    const nlohmann::json& list = document["adapters"];
    if (!list.is_array() || list.empty() || list.size() > kMaxAdapters) {
        throw std::runtime_error("adapters: expected a list of 1 to " + std::to_string(kMaxAdapters) +
                                 " adapter states");
    }
    SimSetup setup{{}, true};
    for (std::size_t index = 0; index < list.size(); ++index) {
        try {
            // Each element is turned back into text so parseSimState() reads it exactly as a
            // one-adapter file; its error message gains the "adapters[i]." prefix.
            setup.adapters.push_back(parseSimState(list[index].dump()));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("adapters[" + std::to_string(index) + "]." + error.what());
        }
    }
    return setup;
}

SimSetup loadSimSetupFile(const std::filesystem::path& path) {
    const std::string text = readSimStateText(path);
    // Errors from reading the file are outside this try, so only parse errors gain the path prefix
    // here.
    try {
        return parseSimSetup(text);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(pathText(path) + ": " + error.what());
    }
}

std::string formatSimSetup(const SimSetup& setup) {
    if (!setup.several && setup.adapters.size() == 1) {
        return formatSimState(setup.adapters.front());
    }
    nlohmann::ordered_json document;
    document["adapters"] = nlohmann::ordered_json::array();
    for (const SimState& state : setup.adapters) {
        // Re-parsed as ordered JSON to keep formatSimState()'s key order inside the list.
        document["adapters"].push_back(nlohmann::ordered_json::parse(formatSimState(state)));
    }
    return document.dump(2) + "\n";
}

void saveSimSetupFile(const SimSetup& setup, const std::filesystem::path& path) {
    writeSimStateText(formatSimSetup(setup), path);
}

}  // namespace ps::sim
