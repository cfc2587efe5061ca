#pragma once
// program-software-cli [GLOBAL OPTIONS] COMMAND [ARGS]: parses the command
// line (help, subcommands and usage errors from CLI11) and runs one command.
//
// Exit status: 0 success, 1 the device or the command failed, 2 a usage or
// input error. Log lines and data go to `out`, errors to `err` (run-time
// errors with the core's own text). With --json, `out` receives exactly one
// JSON document once the command line was understood.

#include <ostream>
#include <string>
#include <vector>

#include "cli/environment.h"

namespace ps::cli {

// `arguments`: the command line without the program name.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        const Environment& environment);

}  // namespace ps::cli
