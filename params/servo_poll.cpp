/*
 * Runs the periodic identify poll straight through the HID device with its own request and reply
 * buffers, and sets the servo family and presence from the reply. Comparing `servoPresent` with
 * `servoWasPresent` detects plug-in and removal. On plug-in it reads the parameter block and fills
 * the info labels and the editor. `pollBusy` stays set while a tick is under way, and the command
 * handlers refuse during that time.
 */
#include <chrono>

#include "common/hex_text.h"

#include "link/report.h"
#include "params/editor_codec.h"
#include "params/servo_session.h"

namespace ps::params {

using link::ServoFamily;
using namespace std::chrono_literals;

namespace {

// Offsets into the raw identify reply: the family byte at the start of the payload, then three
// version bytes, of which the middle one is checked.
constexpr std::size_t kFamilyByte = link::reply::kPayload;      // reply byte 5
constexpr std::size_t kVersionBytes = link::reply::kPayload + 1; // reply bytes 6..8
constexpr std::size_t kMiddleVersionByte = link::reply::kPayload + 2;
constexpr std::uint8_t kKnownVersion = 0x0E;

}  // namespace

void ServoSession::tmr1Timer() {
    if (!state_.adapterReady || state_.hidDevice == nullptr) {
        // Clearing the flag here keeps the commands from staying blocked while no device is open.
        state_.pollBusy = false;
        return;
    }
    state_.pollBusy = true;

    identifyRequest_.fill(0);
    identifyRequest_[link::block_request::kReportId] = link::kReportId;
    identifyRequest_[link::block_request::kCommand] = static_cast<std::uint8_t>(link::Command::Identify);
    // Asks for four payload bytes: the family byte and the three version bytes.
    identifyRequest_[link::block_request::kLength] = 4;
    // A failed transfer leaves pollBusy set until a later tick completes both.
    if (!state_.hidDevice->writeReport(identifyRequest_)) return;
    if (!state_.hidDevice->readReport(identifyReply_)) return;

    // A bad status leaves the family as it was but marks the servo absent, which logs a removal if
    // one was present.
    const bool goodStatus = identifyReply_[link::reply::kAck] == 1 && identifyReply_[link::reply::kError] == 0;
    if (goodStatus) {
        const std::uint8_t family = identifyReply_[kFamilyByte];
        const bool knownVersion = identifyReply_[kMiddleVersionByte] == kKnownVersion;
        // The poll recognizes only families A and B, each with the known version; family 2 becomes
        // None here.
        if (family == 3 && knownVersion) {
            state_.servoFamily = ServoFamily::FamilyA;
            state_.servoPresent = true;
        } else if (family == 4 && knownVersion) {
            state_.servoFamily = ServoFamily::FamilyB;
            state_.servoPresent = true;
        } else {
            state_.servoFamily = ServoFamily::None;
            state_.servoPresent = false;
        }
        // The editor page is switched on every good reply; None shows family A's page.
        paramsDisplay_.showEditorPage(state_.servoFamily == ServoFamily::FamilyB ? EditorPage::FamilyB
                                                                                  : EditorPage::FamilyA);
    } else {
        state_.servoPresent = false;
    }

    // Only the absent-to-present edge reads the block, so a servo that stays plugged in is not
    // read again on each tick.
    if (!state_.servoWasPresent && state_.servoPresent) {
        transport_.pause(25ms);
        log_.appendLine("Servo plug-in!");
        const std::string version = "Version: " + versionText(&identifyReply_[kVersionBytes]);
        const bool familyA = state_.servoFamily == ServoFamily::FamilyA;
        // Only families A and B can be present here, so "not A" means B.
        display_.setInfoLabel(familyA ? link::InfoLabel::VersionA : link::InfoLabel::VersionB, version);

        // The buffer is larger than the block; only the first `kBlockSize` bytes are filled.
        std::array<std::uint8_t, 128> block{};
        // If this read fails, the plug-in is still logged and remembered, so the block is not read
        // again until the servo is removed and plugged back in.
        if (transport_.ReadBlock(link::Command::ReadParameters, 0, block.data(), kBlockSize)) {
            servoName_ = servoNameText(block.data());
            if (familyA) {
                showServoInfoFamilyA(block.data());
                ShowParamsFamilyA(editor_, block.data());
            } else {
                display_.setInfoLabel(link::InfoLabel::ServoNameB, "Servo: " + servoName_);
                display_.setInfoLabel(link::InfoLabel::ProductionB, "Production: " + productionDateText(block.data()));
                paramsDisplay_.setDefaultEnabled(false);
                ShowParamsFamilyB(editor_, block.data());
            }
        }
    }
    if (state_.servoWasPresent && !state_.servoPresent) {
        log_.appendLine("Servo remove!");
    }
    // Reached only when both transfers succeeded; the early returns leave the edge memory and
    // `pollBusy` untouched.
    state_.servoWasPresent = state_.servoPresent;
    state_.pollBusy = false;
}

std::string ServoSession::versionText(const std::uint8_t* versionBytes) {
    return "V" + hex::encode(versionBytes, 3);
}

void ServoSession::showServoInfoFamilyA(const std::uint8_t* block) {
    display_.setInfoLabel(link::InfoLabel::ServoNameA, "Servo: " + servoName_);
    // DEFAULT is enabled for family A only when the production date rule holds.
    paramsDisplay_.setDefaultEnabled(productionDateRule(block));
    display_.setInfoLabel(link::InfoLabel::ProductionA, "Production: " + productionDateText(block));
}

}  // namespace ps::params
