// program-software-cli: the command-line front end. See cli/command_line.h.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/environment.h"

int main(int argc, char** argv) {
    ps::cli::Environment environment;
    environment.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
    const char* terminal = std::getenv("TERM");
    environment.dumbTerminal = terminal == nullptr || std::string_view(terminal).empty() ||
                               std::string_view(terminal) == "dumb";
    environment.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    environment.input = &std::cin;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ps::cli::run(arguments, std::cout, std::cerr, environment);
}
