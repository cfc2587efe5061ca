#pragma once
// The application object. Handlers are entered through guarded() where they
// are connected; notify() only catches what slips past that (an exception
// thrown from an event override), so that it is shown instead of ending the
// process.

#include <QApplication>
#include <QIcon>

namespace ps::app {

class Application : public QApplication {
    Q_OBJECT
public:
    // Also sets the application title "Program Software", its version and
    // desktop file name, the widget style and the font substitutions, before
    // any window exists.
    Application(int& argc, char** argv);

    // The program's icon in the sizes window managers use (16 to 64
    // pixels). main() gives it to the windows once the main window's first
    // frame is on the screen: decoding it does not hold up that frame.
    static QIcon icon();

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ps::app
