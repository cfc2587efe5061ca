#include "app/application.h"

#include <QStyleFactory>

#include "app/error_display.h"
#include "app/font_substitutions.h"
#include "common/version.h"

namespace ps::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("program-software"));
    setApplicationDisplayName(QStringLiteral("Program Software"));
    setApplicationVersion(QLatin1String(ps::kVersion));
    // Wayland compositors find the icon and name through the desktop file.
    setDesktopFileName(QStringLiteral("program-software"));
    // One style everywhere, so the fixed layout looks the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) setStyle(fusion);
    installFontSubstitutions();
}

QIcon Application::icon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/program-software-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace ps::app
