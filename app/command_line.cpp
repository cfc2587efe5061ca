#include "app/command_line.h"

namespace ps::app {
namespace {

// Splits "--name=value" into name and value; `hasValue` tells "--name=" from "--name".
QString optionName(const QString& argument, QString& value, bool& hasValue) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    hasValue = equals >= 0;
    value = hasValue ? argument.mid(equals + 1) : QString();
    return hasValue ? argument.left(equals) : argument;
}

}  // namespace

CommandLineResult parseCommandLine(const QStringList& arguments) {
    CommandLineResult result;
    CommandLine& options = result.options;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        QString value;
        bool hasValue = false;
        const QString name = optionName(arguments.at(index), value, hasValue);
        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            options.help = true;
        } else if (name == QLatin1String("--screenshot")) {
            if (!hasValue) {
                if (index + 1 >= arguments.size()) {
                    result.error = QStringLiteral("--screenshot needs a file name");
                    return result;
                }
                value = arguments.at(++index);
            }
            if (value.isEmpty()) {
                result.error = QStringLiteral("--screenshot needs a file name");
                return result;
            }
            options.screenshotFile = value;
        } else if (name == QLatin1String("--simulate")) {
            options.simulate = true;
            if (hasValue) {
                if (value.isEmpty()) {
                    result.error = QStringLiteral("--simulate= needs a file name");
                    return result;
                }
                options.simulationStateFile = value;
            }
        } else if (name == QLatin1String("--save-sim-state")) {
            if (!hasValue || value.isEmpty()) {
                result.error = QStringLiteral("--save-sim-state needs =FILE");
                return result;
            }
            options.saveSimulationStateFile = value;
        } else {
            result.error = QStringLiteral("unknown argument: %1").arg(arguments.at(index));
            return result;
        }
    }
    return result;
}

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: program-software [options]\n"
        "  --screenshot FILE       start, wait 1.5 s, write a PNG of the main window to FILE, end\n"
        "  --simulate[=FILE]       run on the simulated adapter (state from FILE)\n"
        "  --save-sim-state=FILE   write the simulator's state to FILE at exit\n"
        "  -h, --help              show this text\n");
}

}  // namespace ps::app
