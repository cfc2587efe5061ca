#include "app/application.h"

#include <QStyleFactory>

#include "app/error_display.h"
#include "app/font_substitutions.h"

namespace ps::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("program-software"));
    setApplicationDisplayName(QStringLiteral("Program Software"));
    // One style everywhere, so the fixed layout looks the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) setStyle(fusion);
    installFontSubstitutions();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace ps::app
