#pragma once
// What every command of the command line works with: the global options, the
// environment, the output streams, the message log, the JSON document of the
// run and the simulated adapter (when --simulate is given).

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/environment.h"
#include "cli/simulation.h"
#include "cli/terminal_log.h"

namespace ps::cli {

struct GlobalOptions {
    bool simulate = false;
    std::optional<std::string> simulationStateFile;  // --simulate=FILE
    std::optional<std::string> saveSimStateFile;     // --save-sim-state=FILE
    std::optional<std::string> devicePath;           // --device PATH
    bool json = false;
};

struct CommandContext {
    const GlobalOptions& options;
    const Environment& environment;
    std::ostream& out;
    std::ostream& err;
    TerminalLog& log;
    // The JSON document of the run; commands add their data to it.
    nlohmann::json& document;
    Simulation* simulation;  // null without --simulate

    // Prints one line of data on stdout (not in JSON mode).
    void print(const std::string& line) const;
    // Prints a warning on stderr (also in JSON mode) and keeps it in the
    // document's "warnings".
    void warn(const std::string& message) const;
};

// Throws UsageError when `path` names no regular file (missing, a
// directory, a FIFO, socket or device): "Cannot open file <path>", why, and
// what to give instead (`kind`, e.g. "*.svo file"). Symbolic links are
// followed.
void requireExistingFile(const std::string& path, const std::string& kind);

// Warns when a configuration file is not exactly one block long: OPEN takes
// such a file all the same (missing bytes count as before, extra bytes are
// ignored), which is rarely what was meant.
void warnIfNotOneBlock(const CommandContext& context, const std::string& path);

}  // namespace ps::cli
