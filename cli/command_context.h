#pragma once
// What every command of the command line works with: the global options, the
// environment, the output streams, the message log, the JSON document of the
// run and the simulated adapter (when --simulate is given).

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_error.h"
#include "cli/environment.h"
#include "cli/simulation.h"
#include "cli/terminal_log.h"

namespace ps::cli {

struct SessionTarget;

// The layout version of every JSON document (docs/cli-schema.json).
inline constexpr int kJsonSchemaVersion = 1;

struct GlobalOptions {
    bool simulate = false;
    std::optional<std::filesystem::path> simulationStateFile;  // --simulate=FILE
    std::optional<std::filesystem::path> saveSimStateFile;     // --save-sim-state=FILE
    std::optional<std::string> devicePath;           // --device PATH ("all": every adapter)
    bool json = false;
    bool quiet = false;     // only errors
    bool verbose = false;   // -v: every exchange in hexadecimal on stderr
    bool verify = true;     // read the block back after WRITE (--no-verify: not)
    // --wait[=SECONDS]: milliseconds::max() waits as long as it takes.
    std::optional<std::chrono::milliseconds> wait;
};

struct CommandContext {
    const GlobalOptions& options;
    const Environment& environment;
    // Text (log lines, data lines); stderr when stdout carries a file ("-").
    std::ostream& out;
    std::ostream& err;
    TerminalLog& log;
    // The JSON document of the run; commands add their data to it.
    nlohmann::json& document;
    Simulation* simulation;  // null without --simulate
    // Standard output itself, for a file written to "-".
    std::ostream& standardOutput;
    // A command that completed but has a negative answer (diff: the files
    // differ) sets failure here without an error message.
    ExitStatus status = ExitStatus::success;

    // Prints one line of data on stdout (not in JSON mode).
    void print(const std::string& line) const;
    // The session target the global options give (--device, -v, --wait).
    SessionTarget sessionTarget() const;
    // Prints a warning on stderr (also in JSON mode) and keeps it in the
    // document's "warnings".
    void warn(const std::string& message) const;
};

// Throws UsageError when `path` names no regular file (missing, a
// directory, a FIFO, socket or device): "Cannot open file <path>", why, and
// what to give instead (`kind`, e.g. "*.svo file"). Symbolic links are
// followed.
void requireExistingFile(const std::filesystem::path& path, const std::string& kind);

// Warns when a configuration file is not exactly one block long: OPEN takes
// such a file all the same (missing bytes count as before, extra bytes are
// ignored), which is rarely what was meant. `name`: the file for messages.
void warnIfNotOneBlock(const CommandContext& context, const std::filesystem::path& path, const std::string& name);

// Refuses (UsageError) a configuration file that is not exactly one block
// long: written to a servo it would detune it.
void requireOneBlock(const std::filesystem::path& path, const std::string& name);

}  // namespace ps::cli
