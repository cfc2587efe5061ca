#pragma once
// The application object. Handlers are entered through guarded() where they
// are connected; notify() only catches what slips past that (an exception
// thrown from an event override), so that it is shown instead of ending the
// process.

#include <QApplication>

namespace ps::app {

class Application : public QApplication {
    Q_OBJECT
public:
    // Also sets the application title "Program Software", its version, icon
    // and desktop file name, the widget style and the font substitutions,
    // before any window exists.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ps::app
