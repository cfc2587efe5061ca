#pragma once
// The adapter link's state, shared by attachment, poll and commands. One
// instance lives as long as the front end; everything runs on one thread.

#include "link/hid_device.h"

namespace ps::link {

enum class ServoFamily { None, FamilyA, FamilyB, FamilyC };

struct LinkState {
    HidDevice* hidDevice = nullptr;  // checked out from the controller, or null
    bool adapterCheckedOut = false;
    bool adapterReady = false;
    bool adapterAnnounced = false;
    bool pollBusy = false;
    bool servoPresent = false;
    bool servoWasPresent = false;
    ServoFamily servoFamily = ServoFamily::None;
};

}  // namespace ps::link
