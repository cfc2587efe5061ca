#pragma once
// The GUI's command-line options. The window itself needs none; these serve
// reviewers, tests and the simulated adapter.
//
//   --screenshot FILE       start normally, after 1.5 s write a PNG of the
//                           main window to FILE and end
//   --simulate[=FILE]       run on the simulated adapter (state from FILE)
//   --save-sim-state=FILE   write the simulator's state to FILE at exit
//   -h, --help              print the usage and end

#include <optional>

#include <QString>
#include <QStringList>

namespace ps::app {

struct CommandLine {
    std::optional<QString> screenshotFile;
    bool simulate = false;
    std::optional<QString> simulationStateFile;   // --simulate=FILE
    std::optional<QString> saveSimulationStateFile;
    bool help = false;
};

struct CommandLineResult {
    CommandLine options;
    QString error;  // empty when the arguments were understood
};

// Parses the arguments after the program name (Qt's own, such as
// -platform, are taken out by the application object beforehand).
CommandLineResult parseCommandLine(const QStringList& arguments);

QString commandLineUsage();

}  // namespace ps::app
