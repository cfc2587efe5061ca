#include "link/adapter_attachment.h"

#include "common/open_values.h"
#include "link/adapter_config.h"

namespace ps::link {

namespace {

bool isAdapter(const HidDevice& device) {
    return device.vendorId() == open_values::kAdapterVendorId &&
           device.productId() == open_values::kAdapterProductId;
}

}  // namespace

AdapterAttachment::AdapterAttachment(LinkState& state, ReportTransport& transport, HidController& controller,
                                     MessageLog& log, LinkDisplay& display, PollTimer& pollTimer)
    : state_(state),
      transport_(transport),
      controller_(controller),
      log_(log),
      display_(display),
      pollTimer_(pollTimer) {}

void AdapterAttachment::jv1Arrival(HidDevice& device) {
    if (!isAdapter(device)) {
        return;
    }
    // A second adapter arriving while one is held re-initialises the held one.
    if (state_.hidDevice == nullptr) {
        state_.hidDevice = controller_.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    }
    if (state_.hidDevice != nullptr) {
        state_.adapterCheckedOut = true;
        OpenAdapter();
        state_.servoWasPresent = false;
        state_.servoPresent = false;
    } else {
        state_.adapterCheckedOut = false;
        CloseAdapterDisplay();
        pollTimer_.stop();
    }
}

void AdapterAttachment::OpenAdapter() {
    if (state_.hidDevice == nullptr || !state_.adapterCheckedOut) {
        return;
    }
    if (!InitAdapter()) {
        // Silent: the indicator, adapterReady and the poll stay as they were.
        state_.adapterAnnounced = false;
        return;
    }
    state_.adapterAnnounced = true;
    state_.adapterReady = true;
    log_.clear();
    log_.appendLine("Info:" + state_.hidDevice->productName());
    log_.appendLine("Adapter plug-in!");
    display_.showConnection(state_.adapterReady);
    pollTimer_.start();
}

bool AdapterAttachment::InitAdapter() {
    using namespace adapter_config;
    // Without a first reading the record would hold whatever an earlier
    // adapter left in it, so a failed read fails the initialisation.
    if (!transport_.ReadBlock(Command::ReadAdapterConfig, kReadAddress, adapterConfig_.data(), kRecordSize)) {
        return false;
    }
    if (adapterConfig_[kConfigByte] != kUnsetConfigByte) {
        return adapterConfig_[kConfigByte] == kWorkingConfigByte;
    }
    // A never-configured adapter: writing the record back to 0x0E00 sets it
    // up; the outcome shows in the second reading only.
    const bool written =
        transport_.WriteBlock(Command::WriteAdapterConfig, kWriteAddress, adapterConfig_.data(), kRecordSize);
    const bool reread =
        transport_.ReadBlock(Command::ReadAdapterConfig, kReadAddress, adapterConfig_.data(), kRecordSize);
    static_cast<void>(written);
    static_cast<void>(reread);
    if (adapterConfig_[kConfigByte] != kWorkingConfigByte) {
        return false;
    }
    log_.appendLine("Initial read parameter!");
    return true;
}

void AdapterAttachment::CloseAdapterDisplay() {
    state_.adapterReady = false;
    display_.showConnection(state_.adapterReady);
    if (state_.adapterAnnounced) {
        log_.appendLine("Adapter remove!");
    }
    state_.servoWasPresent = false;
    state_.servoPresent = false;
    display_.setInfoLabel(InfoLabel::ServoNameA, "Servo: ");
    display_.setInfoLabel(InfoLabel::ProductionA, "Production: ");
    display_.setInfoLabel(InfoLabel::VersionA, "Version: ");
    display_.setInfoLabel(InfoLabel::ServoNameB, "Servo: ");
    display_.setInfoLabel(InfoLabel::ProductionB, "Production: ");
    display_.setInfoLabel(InfoLabel::VersionB, "Version: ");
}

void AdapterAttachment::jv1DeviceUnplug(HidDevice& device) {
    if (!isAdapter(device)) {
        return;
    }
    // Another adapter of the same kind leaving must not detach the one in use.
    if (state_.hidDevice != nullptr && state_.hidDevice != &device) {
        return;
    }
    state_.adapterReady = false;
    pollTimer_.stop();
    state_.adapterCheckedOut = false;
    HidDevice* const held = state_.hidDevice;
    state_.hidDevice = nullptr;
    if (held != nullptr) {
        // Inside the controller's own unplug notification the object's
        // destruction is deferred until the notification returns.
        controller_.checkIn(held);
    }
    CloseAdapterDisplay();
}

void AdapterAttachment::releaseDevice() {
    if (state_.hidDevice == nullptr) {
        return;
    }
    controller_.checkIn(state_.hidDevice);
    state_.hidDevice = nullptr;
    state_.adapterCheckedOut = false;
    state_.adapterReady = false;
}

}  // namespace ps::link
