#pragma once
// The GUI's command-line options. The window itself needs none; these serve
// users, reviewers, tests, benchmarks and the simulated adapter.
//
//   -h, --help              print the usage and end
//   -v, --version           print the version and end
//   --screenshot FILE       start normally, after 1.5 s write a PNG of the
//                           main window to FILE and end
//   --simulate[=FILE]       run on the simulated adapter (state from FILE)
//   --save-sim-state=FILE   write the simulator's state to FILE at exit
//   --quit-after-first-frame  end once the window is first drawn
//   FILE                    a configuration (.svo) or firmware (.sfw) file,
//                           as the desktop passes one that was opened with
//                           the program: the next OPEN or UPF dialog offers it
//
// --help and --version need no display: main answers them before the
// application object connects to one.

#include <optional>

#include <QString>
#include <QStringList>

namespace ps::app {

struct CommandLine {
    std::optional<QString> screenshotFile;
    bool simulate = false;
    std::optional<QString> simulationStateFile;   // --simulate=FILE
    std::optional<QString> saveSimulationStateFile;
    bool quitAfterFirstFrame = false;
    std::optional<QString> offeredFile;  // FILE
    bool help = false;
    bool version = false;
};

struct CommandLineResult {
    CommandLine options;
    QString error;  // empty when the arguments were understood
};

// Parses the arguments after the program name (Qt's own, such as
// -platform, are taken out by the application object beforehand). Help and
// version are set even when other arguments are in error.
CommandLineResult parseCommandLine(const QStringList& arguments);

QString commandLineUsage();
// "program-software 1.0.0"
QString versionText();

}  // namespace ps::app
