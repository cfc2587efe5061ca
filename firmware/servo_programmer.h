#pragma once
// The whole core behind one front end: link state, report transport, adapter
// attachment, editor model, servo poll and commands, firmware update, wired
// together in the order they depend on each other. The GUI and the command
// line each own one; the front end supplies its log, labels, timer, dialogs.

#include <functional>
#include <utility>

#include "firmware/confirmation.h"
#include "firmware/firmware_update.h"
#include "firmware/random_byte_source.h"
#include "link/adapter_attachment.h"
#include "link/front_end.h"
#include "link/hid_device.h"
#include "link/link_state.h"
#include "link/pause.h"
#include "link/report_transport.h"
#include "params/editor_state.h"
#include "params/params_front_end.h"
#include "params/servo_session.h"

namespace ps::firmware {

// What a front end lends the core; every reference must outlive it.
struct FrontEnd {
    link::MessageLog& log;
    link::LinkDisplay& display;
    link::PollTimer& pollTimer;
    params::ParamsDisplay& paramsDisplay;
    params::FileChooser& files;
    ConfirmationDialog& confirmation;
};

class ServoProgrammer final : public link::HidControllerListener {
public:
    // Registers itself as the controller's listener; the controller must
    // outlive it. Nothing is exchanged until the controller reports a device.
    ServoProgrammer(link::HidController& controller, link::PauseFunction pause, const FrontEnd& frontEnd,
                    char decimalSeparator = '.', RandomByteSource random = standardRandomBytes())
        : controller_(controller),
          transport(state, std::move(pause)),
          attachment(state, transport, controller, frontEnd.log, frontEnd.display, frontEnd.pollTimer),
          editor(decimalSeparator),
          session(state, transport, editor, frontEnd.log, frontEnd.display, frontEnd.paramsDisplay,
                  frontEnd.files),
          update(state, transport, session, frontEnd.log, frontEnd.pollTimer, frontEnd.files,
                 frontEnd.confirmation, std::move(random)) {
        controller_.setListener(this);
    }

    // The window's destruction: the held adapter object goes back.
    ~ServoProgrammer() override {
        controller_.setListener(nullptr);
        attachment.releaseDevice();
    }

    ServoProgrammer(const ServoProgrammer&) = delete;
    ServoProgrammer& operator=(const ServoProgrammer&) = delete;

    void onArrival(link::HidDevice& device) override {
        attachment.jv1Arrival(device);
        if (afterArrival) afterArrival();
    }
    void onDeviceUnplug(link::HidDevice& device) override { attachment.jv1DeviceUnplug(device); }

private:
    link::HidController& controller_;

public:
    // Called after every arrival was handled, on the same thread (the window
    // explains an adapter it found but may not open).
    std::function<void()> afterArrival;
    link::LinkState state;
    link::ReportTransport transport;
    link::AdapterAttachment attachment;
    params::EditorState editor;
    params::ServoSession session;
    FirmwareUpdate update;
};

}  // namespace ps::firmware
