#pragma once
// The servo side of the main window: the 300 ms identify poll and the READ,
// WRITE, DEFAULT, OPEN and SAVE commands, with the state they share
// (paramBlock, servoName) and the editor model they fill. Handler names follow
// the window's event names. Every device outcome becomes one log line; a file
// that cannot be opened or created throws FileError (the front end's error
// display shows it) and leaves paramBlock and the editor unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/front_end.h"
#include "link/link_state.h"
#include "link/report_transport.h"
#include "params/editor_state.h"
#include "params/param_block.h"
#include "params/params_front_end.h"

namespace ps::params {

class ServoSession {
public:
    // All references must outlive the session.
    ServoSession(link::LinkState& state, link::ReportTransport& transport, EditorState& editor,
                 link::MessageLog& log, link::LinkDisplay& display, ParamsDisplay& paramsDisplay,
                 FileChooser& files);

    // Poll tick: identify the servo, handle plug-in and removal edges.
    void tmr1Timer();

    void imgReadClick();                 // READ
    void img5Click();                    // WRITE
    void vgcrnrbtnCornerButton9Click();  // DEFAULT
    void imgOpenClick();                 // OPEN
    void imgSaveClick();                 // SAVE

    const ParamBlock& paramBlock() const { return paramBlock_; }
    // The block the last READ got from the servo (READ's own buffer, kept
    // for front ends that show or store it), or nothing before the first.
    const std::optional<ParamBlock>& lastReadBlock() const { return lastReadBlock_; }
    const std::string& servoName() const { return servoName_; }
    EditorState& editor() { return editor_; }
    link::LinkState& linkState() { return state_; }

    // Texts of the identify reply's version bytes: "V010E05".
    static std::string versionText(const std::uint8_t* versionBytes);

private:
    void showServoInfoFamilyA(const std::uint8_t* block);
    void resetInfoLabels();

    link::LinkState& state_;
    link::ReportTransport& transport_;
    EditorState& editor_;
    link::MessageLog& log_;
    link::LinkDisplay& display_;
    ParamsDisplay& paramsDisplay_;
    FileChooser& files_;

    ParamBlock paramBlock_{};
    std::optional<ParamBlock> lastReadBlock_;
    std::string servoName_;
    // The poll's own identify buffers (the shared report buffers stay as the
    // last command left them).
    link::Report identifyRequest_{};
    link::Report identifyReply_{};
};

}  // namespace ps::params
