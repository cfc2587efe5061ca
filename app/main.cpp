// Process entry: the application object and its title, the main window
// Form1, the confirmation dialog Form2 (hidden), then the event loop.
// An error while the windows are created is shown and ends the process.

#include <cstdio>
#include <memory>

#include <QPixmap>
#include <QTimer>

#include "app/application.h"
#include "app/command_line.h"
#include "app/error_display.h"
#include "app/t_form1.h"
#include "app/t_form2.h"

namespace {

void printError(const QString& message) {
    std::fprintf(stderr, "program-software: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    ps::app::Application application(argc, argv);

    const ps::app::CommandLineResult parsed = ps::app::parseCommandLine(application.arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        printError(parsed.error);
        std::fputs(ps::app::commandLineUsage().toLocal8Bit().constData(), stderr);
        return 2;
    }
    const ps::app::CommandLine& options = parsed.options;
    if (options.help) {
        std::fputs(ps::app::commandLineUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.simulate || options.saveSimulationStateFile) {
        // The simulated adapter is wired to the window together with the
        // adapter link; until then say so rather than run without it.
        printError(QStringLiteral("the simulated adapter is not available in this build"));
        return 2;
    }
    if (options.screenshotFile) {
        // Nobody is there to close a message box: errors go to the terminal.
        ps::app::setErrorDisplay([](const QString& message) { printError(message); });
    }

    std::unique_ptr<ps::app::TForm1> form1;
    const bool created = ps::app::guarded([&] {
        form1 = std::make_unique<ps::app::TForm1>();
        form1->Form2 = new ps::app::TForm2(form1.get());  // owned by Form1, hidden
    });
    if (!created) return 0;

    QObject::connect(form1.get(), &ps::app::TForm1::closed, &application, &QCoreApplication::quit);
    form1->show();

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
    return exitCode;
}
