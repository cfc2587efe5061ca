/*
 * Builds a window with four buttons in a two-by-two grid, each tied to one change of the simulated
 * adapter. Each click hands its change to the device worker through guarded() around
 * worker.simulate(). placeBeside() sizes the window to its contents and puts it beside the main
 * window, kept on the screen's available area.
 */
#include "app/simulator_window.h"

#include <algorithm>

#include <QGridLayout>
#include <QPushButton>
#include <QScreen>

#include "app/device_worker.h"
#include "app/error_display.h"
#include "sim/simulated_adapter.h"

namespace ps::app {
namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QLatin1String(name));
    return result;
}

}  // namespace

SimulatorWindow::SimulatorWindow(DeviceWorker& worker, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SimulatorWindow"));
    setWindowTitle(QStringLiteral("Simulated adapter"));
    btnUnplugAdapter = button(this, "btnUnplugAdapter", QStringLiteral("Unplug adapter"));
    btnPlugAdapter = button(this, "btnPlugAdapter", QStringLiteral("Plug in adapter"));
    btnRemoveServo = button(this, "btnRemoveServo", QStringLiteral("Remove servo"));
    btnInsertServo = button(this, "btnInsertServo", QStringLiteral("Insert servo"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(btnUnplugAdapter, 0, 0);
    layout->addWidget(btnPlugAdapter, 0, 1);
    layout->addWidget(btnRemoveServo, 1, 0);
    layout->addWidget(btnInsertServo, 1, 1);

    // The simulator belongs to the device worker's thread: each change runs there.
    const auto onClick = [this, &worker](QPushButton* source, void (*change)(sim::SimulatedAdapter&)) {
        connect(source, &QPushButton::clicked, this, [&worker, change] { guarded([&] { worker.simulate(change); }); });
    };
    onClick(btnUnplugAdapter, [](sim::SimulatedAdapter& adapter) {
        // The presence checks make a repeated unplug or plug click do nothing.
        if (adapter.present()) adapter.unplug();
    });
    onClick(btnPlugAdapter, [](sim::SimulatedAdapter& adapter) {
        if (!adapter.present()) adapter.plug();
    });
    onClick(btnRemoveServo, [](sim::SimulatedAdapter& adapter) { adapter.unplugServo(); });
    onClick(btnInsertServo, [](sim::SimulatedAdapter& adapter) { adapter.plugServo(); });
}

void SimulatorWindow::placeBeside(const QWidget& mainWindow) {
    // Sized first so that width() and height() are final before the corner is worked out.
    adjustSize();
    const QRect main = mainWindow.frameGeometry();
    // right() is the frame's last pixel column, so the gap on the right is 8 pixels, the same as
    // on the left below. For a main frame from x 100 to 899 and a window 300 wide, the corner is
    // at x 908. With the available area ending at 1100, 908 + 300 overflows, so x becomes 100 -
    // 300 - 8 = -208, and the clamp then moves it to the available left edge.
    QPoint corner(main.right() + 9, main.top());
    if (const QScreen* screen = mainWindow.screen()) {
        const QRect available = screen->availableGeometry();
        if (corner.x() + width() > available.right()) corner.setX(main.left() - width() - 8);
        // std::max keeps the clamp's upper bound from falling below its lower one when the window
        // is wider than the area, so such a window starts at the left edge.
        corner.setX(std::clamp(corner.x(), available.left(), std::max(available.left(), available.right() - width())));
        corner.setY(std::clamp(corner.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(corner);
}

}  // namespace ps::app
