/*
 * Handles the READ, WRITE, DEFAULT, OPEN and SAVE commands. READ identifies the servo family,
 * reads the block and shows it through the family's editor codec. WRITE reads the block again,
 * overlays the editor's values and writes it back. OPEN and SAVE move `paramBlock_` through an
 * .svo file. Most commands refuse while `pollBusy` is set by the poll tick, so their exchanges
 * never interleave with the poll's.
 */
#include <chrono>

#include "common/path_text.h"
#include "link/report.h"
#include "params/editor_codec.h"
#include "params/servo_session.h"
#include "params/svo_file.h"

namespace ps::params {

using link::ServoFamily;
using namespace std::chrono_literals;

namespace {

// The single reply byte that counts as an accepted factory default; any other byte, or a failed
// exchange, is logged as an error.
constexpr std::uint8_t kDefaultAcknowledged = 0xAA;

}  // namespace

ServoSession::ServoSession(link::LinkState& state, link::ReportTransport& transport, EditorState& editor,
                           link::MessageLog& log, link::LinkDisplay& display, ParamsDisplay& paramsDisplay,
                           FileChooser& files)
    : state_(state),
      transport_(transport),
      editor_(editor),
      log_(log),
      display_(display),
      paramsDisplay_(paramsDisplay),
      files_(files) {}

// Puts every label back to its bare prefix so a name or version from an earlier servo disappears.
void ServoSession::resetInfoLabels() {
    display_.setInfoLabel(link::InfoLabel::VersionA, "Version: ");
    display_.setInfoLabel(link::InfoLabel::VersionB, "Version: ");
    display_.setInfoLabel(link::InfoLabel::ServoNameA, "Servo: ");
    display_.setInfoLabel(link::InfoLabel::ServoNameB, "Servo: ");
    display_.setInfoLabel(link::InfoLabel::ProductionA, "Production: ");
    display_.setInfoLabel(link::InfoLabel::ProductionB, "Production: ");
}

void ServoSession::imgReadClick() {
    if (!state_.adapterReady || state_.pollBusy) {
        log_.appendLine("Error 01:Please check connect of module!");
        return;
    }
    // Zero-initialized, so a failed exchange leaves family 0, which matches no family.
    std::array<std::uint8_t, 4> identifyReply{};  // family byte, three version bytes
    const bool identified = transport_.ReadBlock(link::Command::Identify, 0, identifyReply.data(), 4);
    const std::uint8_t family = identifyReply[0];
    const std::uint8_t middleVersion = identifyReply[2];
    ServoFamily found = ServoFamily::None;
    if (identified) {
        // Families A and C need the known middle version byte; family B is accepted with any
        // version.
        if (family == 3 && middleVersion == 0x0E) found = ServoFamily::FamilyA;
        else if (family == 2 && middleVersion == 0x0E) found = ServoFamily::FamilyC;
        else if (family == 4) found = ServoFamily::FamilyB;
    }
    if (found == ServoFamily::None) {
        log_.appendLine("Error 02:Please check connect of module!");
        // Clearing the family makes WRITE refuse until a later identify succeeds.
        state_.servoFamily = ServoFamily::None;
        servoName_.clear();
        resetInfoLabels();
        return;
    }
    state_.servoFamily = found;
    // The version always goes on the A label, whatever family was found.
    display_.setInfoLabel(link::InfoLabel::VersionA, "Version: " + versionText(&identifyReply[1]));
    transport_.pause(25ms);

    ParamBlock block{};
    if (!transport_.ReadBlock(link::Command::ReadParameters, 0, block.data(), kBlockSize)) {
        log_.appendLine("Error 03:Can't read parameter!");
        return;
    }
    // READ stores its block only here; `paramBlock_`, which SAVE writes, is filled only by WRITE,
    // OPEN and SAVE itself.
    lastReadBlock_ = block;
    switch (found) {
    case ServoFamily::FamilyA:
        servoName_ = servoNameText(block.data());
        showServoInfoFamilyA(block.data());
        ShowParamsFamilyA(editor_, block.data());
        log_.appendLine("Success read parameter!");
        break;
    case ServoFamily::FamilyB:
        servoName_ = servoNameText(block.data());
        // Family B never offers DEFAULT; for family A the production date decides, in
        // `showServoInfoFamilyA`.
        paramsDisplay_.setDefaultEnabled(false);
        ShowParamsFamilyB(editor_, block.data());
        log_.appendLine("Success read parameter!");
        break;
    // For family C the family is still recorded and the block kept in `lastReadBlock_`, but
    // nothing is shown and no success line is logged.
    default:  // FamilyC: its block is not interpreted
        break;
    }
}

void ServoSession::img5Click() {
    // Unlike READ, WRITE also needs an identified family.
    if (!state_.adapterReady || state_.servoFamily == ServoFamily::None || state_.pollBusy) {
        log_.appendLine("Error 05:Please check connect or module");
        return;
    }
    ParamBlock block{};
    if (!transport_.ReadBlock(link::Command::ReadParameters, 0, block.data(), kBlockSize)) {
        log_.appendLine("Error 04:Can't read parameter!");
        return;
    }
    // Start from the servo's own block so that every byte the editor does not
    // carry goes back exactly as the servo sent it.
    paramBlock_ = block;
    // For family C nothing is collected, so the block goes back exactly as it was read.
    if (state_.servoFamily == ServoFamily::FamilyA) CollectParamsFamilyA(editor_, paramBlock_.data());
    else if (state_.servoFamily == ServoFamily::FamilyB) CollectParamsFamilyB(editor_, paramBlock_.data());

    if (transport_.WriteBlock(link::Command::WriteParameters, 0, paramBlock_.data(), kBlockSize)) {
        log_.appendLine("Success write parameter!");
    } else {
        log_.appendLine("Error 06:Can't write parameter!");
    }
}

void ServoSession::vgcrnrbtnCornerButton9Click() {
    // Returns with no log line when the adapter is not ready or the poll is busy; no family check
    // is made.
    if (!state_.adapterReady || state_.pollBusy) return;
    std::uint8_t answer = 0;
    const bool exchanged = transport_.ReadBlock(link::Command::FactoryDefault, 0, &answer, 1);
    log_.appendLine(exchanged && answer == kDefaultAcknowledged ? "Success to default!" : "Error! Can't set default!");
}

void ServoSession::imgOpenClick() {
    const std::optional<std::string> path = files_.chooseOpenFile(1);
    if (!path) return;
    // Read into a copy: a file that cannot be opened leaves paramBlock as it was.
    ParamBlock loaded = paramBlock_;
    readSvoFile(pathFromText(*path), loaded);
    // This assignment runs only when `readSvoFile` returns, so a throw leaves `paramBlock_` as it
    // was.
    paramBlock_ = loaded;
    // With no family identified, the loaded block is kept but the editor is not refreshed.
    if (state_.servoFamily == ServoFamily::FamilyA) ShowParamsFamilyA(editor_, paramBlock_.data());
    else if (state_.servoFamily == ServoFamily::FamilyB) ShowParamsFamilyB(editor_, paramBlock_.data());
}

void ServoSession::imgSaveClick() {
    const std::optional<std::string> path = files_.chooseSaveFile();
    if (!path) return;
    // Creates the file (throws "Cannot create file ...") before anything is encoded.
    SvoFileWriter file(pathFromText(*path));
    // Collecting into `paramBlock_` changes it too, so a later OPEN starts its copy from these
    // edited bytes.
    if (state_.servoFamily == ServoFamily::FamilyA) CollectParamsFamilyA(editor_, paramBlock_.data());
    else if (state_.servoFamily == ServoFamily::FamilyB) CollectParamsFamilyB(editor_, paramBlock_.data());
    file.commit(paramBlock_);
}

}  // namespace ps::params
