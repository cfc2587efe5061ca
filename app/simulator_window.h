#pragma once
// The "Simulated adapter" window: shown beside the main window when it runs
// on the simulated adapter (--simulate), outside the main window's own
// layout. Its buttons unplug and plug the adapter and remove and insert the
// servo, as a user would at the USB port and at the adapter's socket. A plug
// or unplug of the adapter reaches the main window the way a real one does,
// through the controller's notifications at the next look for devices (taken
// at once, as a hotplug monitor would signal it); the servo is found or
// missed by the poll.

#include <QWidget>

class QPushButton;

namespace ps::app {

class DeviceWorker;

class SimulatorWindow : public QWidget {
    Q_OBJECT
public:
    // `worker` must outlive the window (make the main window its parent).
    explicit SimulatorWindow(DeviceWorker& worker, QWidget* parent = nullptr);

    // Places the window right of `mainWindow`, or left of it where the
    // screen has no room on the right.
    void placeBeside(const QWidget& mainWindow);

    QPushButton* btnUnplugAdapter;
    QPushButton* btnPlugAdapter;
    QPushButton* btnRemoveServo;
    QPushButton* btnInsertServo;
};

}  // namespace ps::app
