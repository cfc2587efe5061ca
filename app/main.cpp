// Process entry: the application object and its title, the main window
// Form1 on its device backend (USB, or the simulated adapter with
// --simulate, with the "Simulated adapter" window beside it), the
// confirmation dialog Form2 (hidden), then the event loop.
// An error while the windows are created is shown and ends the process.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <QPixmap>
#include <QTimer>

#include "app/after_first_frame.h"
#include "app/application.h"
#include "app/cipher_error_box.h"
#include "app/command_line.h"
#include "app/device_backend.h"
#include "app/error_display.h"
#include "app/first_frame.h"
#include "app/font_configuration.h"
#include "app/simulator_window.h"
#include "app/t_form1.h"
#include "app/t_form2.h"
#include "cipher/error_reporter.h"
#include "sim/sim_state_json.h"

namespace {

void printError(const QString& message) {
    std::fprintf(stderr, "program-software: %s\n", message.toLocal8Bit().constData());
}

// Qt's text is UTF-16; the path keeps every character on every system (a
// narrow string would be the ANSI code page on Windows).
std::filesystem::path toPath(const QString& file) { return std::filesystem::path(file.toStdU16String()); }

// A window program on Windows has no console: unless its output goes to a
// file or pipe, --help and --version are written to the console it was
// started from, if any.
void useParentConsole() {
#if defined(_WIN32)
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    {
        // --help and --version are answered before the application object
        // exists: it needs a display, and these must work without one.
        QStringList arguments;
        for (int index = 1; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
        const ps::app::CommandLineResult early = ps::app::parseCommandLine(arguments);
        if (early.options.help || early.options.version) useParentConsole();
        if (early.options.help) {
            std::fputs(ps::app::commandLineUsage().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (early.options.version) {
            std::printf("%s\n", ps::app::versionText().toLocal8Bit().constData());
            return 0;
        }
    }
    // Read while the application connects to the display; joined before the
    // window asks for its first font, and in any case before the application
    // object, and Qt's font database with it, goes (an early return below).
    ps::app::FontConfigurationLoad fontConfiguration;
    ps::app::Application application(argc, argv);
    const struct WaitForFontConfiguration {
        ps::app::FontConfigurationLoad& load;
        ~WaitForFontConfiguration() { load.wait(); }
    } waitForFontConfiguration{fontConfiguration};

    const ps::app::CommandLineResult parsed = ps::app::parseCommandLine(application.arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        printError(parsed.error);
        std::fputs(ps::app::commandLineUsage().toLocal8Bit().constData(), stderr);
        return 2;
    }
    const ps::app::CommandLine& options = parsed.options;
    if (options.saveSimulationStateFile && !options.simulate) {
        printError(QStringLiteral("--save-sim-state needs --simulate"));
        return 2;
    }
    // A state file that is not one ends the run before any window: the
    // message names the file and the key.
    std::optional<ps::sim::SimState> simulation;
    if (options.simulate) {
        try {
            simulation = options.simulationStateFile ? ps::sim::loadSimStateFile(toPath(*options.simulationStateFile))
                                                     : ps::sim::SimState{};
        } catch (const std::exception& error) {
            printError(QString::fromUtf8(error.what()));
            return 2;
        }
    }
    if (options.screenshotFile) {
        // Nobody is there to close a message box: errors go to the terminal
        // (the cipher's reporter does so by default).
        ps::app::setErrorDisplay([](const QString& message) { printError(message); });
    } else {
        ps::cipher::setErrorReporter(ps::app::showCipherErrorBox);
    }

    std::unique_ptr<ps::app::TForm1> form1;
    fontConfiguration.wait();
    const bool created = ps::app::guarded([&] {
        std::unique_ptr<ps::app::DeviceBackend> backend =
            simulation ? ps::app::DeviceBackend::simulated(std::move(*simulation), ps::app::DeviceBackend::Timing::Real)
                       : ps::app::DeviceBackend::hardware();
        form1 = std::make_unique<ps::app::TForm1>(std::move(backend));
        form1->Form2 = new ps::app::TForm2(form1.get());  // owned by Form1, hidden
    });
    if (!created) return 0;

    if (options.offeredFile) form1->offerFile(*options.offeredFile);
    QObject::connect(form1.get(), &ps::app::TForm1::closed, &application, &QCoreApplication::quit);
    if (options.quitAfterFirstFrame) ps::app::quitAfterFirstFrame(*form1);
    form1->show();
    QTimer::singleShot(0, form1.get(), [window = form1.get()] {
        ps::app::afterFirstFrame(window, [] { QApplication::setWindowIcon(ps::app::Application::icon()); });
    });
    if (options.simulate) {
        auto* simulatorWindow = new ps::app::SimulatorWindow(form1->deviceWorker(), form1.get());  // owned by Form1
        simulatorWindow->placeBeside(*form1);
        simulatorWindow->show();
    }

    int exitCode = 0;
    if (options.screenshotFile) {
        const QString file = *options.screenshotFile;
        QTimer::singleShot(1500, form1.get(), [&exitCode, &form1, file] {
            if (!form1->grab().save(file, "PNG")) {
                printError(QStringLiteral("cannot write the screenshot to %1").arg(file));
                exitCode = 1;
            }
            QCoreApplication::quit();
        });
    }
    ps::app::guarded([&] { application.exec(); });

    if (options.saveSimulationStateFile) {
        // The state as the run left it, written before the window (which
        // owns the simulator) goes, once the device worker has stopped.
        form1->deviceWorker().stop();
        try {
            ps::sim::saveSimStateFile(form1->backend().simulatedAdapter()->state(),
                                      toPath(*options.saveSimulationStateFile));
        } catch (const std::exception& error) {
            printError(QString::fromUtf8(error.what()));
            exitCode = 1;
        }
    }
    return exitCode;
}
