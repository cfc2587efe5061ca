/*
 * Turns the program's arguments into a CommandLineResult. The options are declared for
 * QCommandLineParser, and each --simulate=FILE argument is rewritten into two options before
 * parsing. After parsing, the values are checked and copied into result.options. A parser error or
 * a bad positional argument ends the work at once. An empty option value records an error and
 * parsing goes on, and a later such error replaces an earlier one. commandLineUsage and
 * versionText give the fixed help and version texts.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "common/version.h"

namespace ps::app {
namespace {

// QCommandLineParser has no option whose value may be left out: the
// "--simulate=FILE" form is handed to it as "--simulate --simulation-state FILE".
const QString kSimulatePrefix = QStringLiteral("--simulate=");
const QString kSimulationState = QStringLiteral("simulation-state");

}  // namespace

CommandLineResult parseCommandLine(const QStringList& arguments) {
    // Empty descriptions: the help text comes from commandLineUsage, not from the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption simulate(QStringLiteral("simulate"), QString());
    const QCommandLineOption simulationState(kSimulationState, QString(), QStringLiteral("FILE"));
    const QCommandLineOption saveState(QStringLiteral("save-sim-state"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption quitAfterFirstFrame(QStringLiteral("quit-after-first-frame"), QString());
    QCommandLineParser parser;
    // A single dash word such as -simulate is read as the long option, while -h and -v still match
    // their one-letter names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({help, version, screenshot, simulate, simulationState, saveState, quitAfterFirstFrame});

    // The parser takes the first entry as the program name, so one is put before the user's
    // arguments.
    QStringList expanded{QStringLiteral("program-software")};
    for (const QString& argument : arguments) {
        if (argument.startsWith(kSimulatePrefix)) {
            // For example, --simulate=state.bin becomes --simulate --simulation-state state.bin.
            expanded << QStringLiteral("--simulate") << QStringLiteral("--") + kSimulationState
                     << argument.mid(kSimulatePrefix.size());
        } else {
            expanded << argument;
        }
    }

    CommandLineResult result;
    CommandLine& options = result.options;
    const bool parsed = parser.parse(expanded);
    // Read before the parse result is checked, so help and version are known even when parsing
    // failed.
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    if (!parsed) {
        result.error = parser.errorText();
        return result;
    }
    const QStringList files = parser.positionalArguments();
    // At most one file is accepted; a second positional argument is reported by name.
    if (files.size() > 1) {
        result.error = QStringLiteral("unknown argument: %1").arg(files.at(1));
        return result;
    }
    if (!files.isEmpty()) {
        const QString& file = files.first();
        // Compared without case, so NAME.SVO passes too.
        if (!file.endsWith(QStringLiteral(".svo"), Qt::CaseInsensitive) &&
            !file.endsWith(QStringLiteral(".sfw"), Qt::CaseInsensitive)) {
            result.error = QStringLiteral("%1 is neither a configuration file (.svo) nor a firmware file (.sfw)").arg(file);
            return result;
        }
        options.offeredFile = file;
    }
    if (parser.isSet(screenshot)) {
        options.screenshotFile = parser.value(screenshot);
        // An empty value such as --screenshot= records an error but parsing goes on.
        if (options.screenshotFile->isEmpty()) result.error = QStringLiteral("--screenshot needs a file name");
    }
    options.simulate = parser.isSet(simulate);
    if (parser.isSet(simulationState)) {
        options.simulationStateFile = parser.value(simulationState);
        if (options.simulationStateFile->isEmpty()) result.error = QStringLiteral("--simulate= needs a file name");
    }
    if (parser.isSet(saveState)) {
        options.saveSimulationStateFile = parser.value(saveState);
        if (options.saveSimulationStateFile->isEmpty()) result.error = QStringLiteral("--save-sim-state needs =FILE");
    }
    options.quitAfterFirstFrame = parser.isSet(quitAfterFirstFrame);
    return result;
}

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: program-software [options] [FILE]\n"
        "Configures programmable RC servos through the USB programming adapter.\n"
        "\n"
        "  -h, --help                show this text and end\n"
        "  -v, --version             show the version and end\n"
        "  --simulate[=FILE]         run on the simulated adapter (state from FILE)\n"
        "  --save-sim-state=FILE     write the simulator's state to FILE at exit\n"
        "  --screenshot FILE         start, wait 1.5 s, write a PNG of the main window to FILE, end\n"
        "  --quit-after-first-frame  end as soon as the window is first drawn (start-up measurements)\n"
        "\n"
        "FILE, a configuration (.svo) or firmware (.sfw) file, is offered by the next\n"
        "OPEN or UPF file dialog: nothing is loaded or flashed before the user asks.\n"
        "\n"
        "Qt's own options (-platform, -display ...) are accepted too.\n");
}

// The same version constant the application object sets as its version.
QString versionText() { return QStringLiteral("program-software %1").arg(QLatin1String(ps::kVersion)); }

}  // namespace ps::app
