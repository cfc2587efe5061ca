#pragma once
// The UPF command: replaces the attached servo's firmware with the firmware
// of an encrypted *.sfw file, through the adapter's boot loader.
//
// One call of imgUPFClick runs the whole update on the caller's thread: it
// stops the poll timer tmr1, checks the link, queries the boot loader,
// lets the user choose the file (dlgOpen1), decrypts and checks it, runs the
// challenge that yields updateMask, checks the firmware's model and module
// name against the servo (asking Form2 when the model is unknown), sends every
// erase and data line as a masked request and ends with the closing exchange.
// Every outcome is one or more lines in the log; the progress line shows
// "N%" and is repainted only when its text changes.
//
// Endings: refused (link not usable: nothing sent, tmr1 off); ended with the
// timer on (closing exchange, tmr1 on: no boot loader, boot loader too old,
// challenge failed, no header marker, wrong model or name, answer No); path A
// (closing exchange, tmr1 off: file choice cancelled, erase or write refused);
// success (closing exchange, the servo to be re-identified, tmr1 on); aborted
// (a FirmwareError escapes: the file could not be opened, decrypted or has a
// malformed line, or the key setting is malformed; tmr1 off, no closing
// exchange). A damaged file is found before the challenge, so it never
// leaves a servo half-erased.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "cipher/txaes.h"
#include "firmware/confirmation.h"
#include "firmware/random_byte_source.h"
#include "firmware/update_request.h"
#include "link/front_end.h"
#include "link/link_state.h"
#include "link/report_transport.h"
#include "params/params_front_end.h"
#include "params/servo_session.h"

namespace ps::firmware {

class FirmwareFile;

// The log lines of the update.
namespace update_text {
inline constexpr const char* kNotConnected = "Error :Please check connect of module!";
inline constexpr const char* kBootError = "Boot Version:ERROR!";
inline constexpr const char* kBootVersionPrefix = "Boot Version:";
inline constexpr const char* kBootTooOld =
    "Boot Version is too old, Can't update.Please use v1.1 software to update.";
inline constexpr const char* kPathA = "Error Update,please check connect.";
inline constexpr const char* kChallengeFailed = "Error Update-01 please check connect.";
inline constexpr const char* kModelMismatch = "Error 1030:Firmware is incorrect.";
inline constexpr const char* kNameMismatch = "Error 1031:Firmware is incorrect.";
inline constexpr const char* kTerminated = "Error 1032:Firmware upgrade is terminated.";
inline constexpr const char* kUpdating = "Update....Don't Remove device!";
inline constexpr const char* kEraseError = "Error Update-02 Erase error.";
inline constexpr const char* kWriteError = "Error Update-02 Write error.";
inline constexpr const char* kSuccess = "Success Update!";
// Adapters whose product name contains this need the configuration switch.
inline constexpr const char* kSwitchingAdapterMark = "1.2";
// Filter entry of dlgOpen1: "Servo firewire file(*.sfw)".
inline constexpr int kFirmwareFilterIndex = 2;
}  // namespace update_text

// The question put to Form2 when the servo's model cannot be determined.
std::string confirmationQuestion(const std::string& moduleName);

// The detail line of a refused write: "-->0x3c at 57 line".
std::string writeErrorDetail(std::uint8_t reply, std::size_t lineIndex);

class FirmwareUpdate {
public:
    // Every reference must outlive the object. `session` supplies READ and
    // servoName; `tmr1` is the poll timer; `dlgOpen1` chooses the file;
    // `form2` asks the model question; `random` gives the random bytes.
    FirmwareUpdate(link::LinkState& state, link::ReportTransport& transport, params::ServoSession& session,
                   link::MessageLog& log, link::PollTimer& tmr1, params::FileChooser& dlgOpen1,
                   ConfirmationDialog& form2, RandomByteSource random = standardRandomBytes());

    // UPF. Throws FirmwareError (aborted ending) when the chosen file cannot
    // be used; the front end shows its message.
    void imgUPFClick();

    // Called with the firmware file once it is loaded and checked, before
    // the challenge; a front end sizes its progress display by it, without
    // loading the file a second time. Empty: nobody is told.
    void setFileLoadedObserver(std::function<void(const FirmwareFile&)> observer) {
        fileLoaded_ = std::move(observer);
    }

    // Runs the loading and checking of the chosen file, work without any
    // exchange with the adapter, and returns when it is done, passing on
    // what it throws. A front end whose device thread shares the processor
    // with a window runs it on a thread of lower priority, so that a large
    // file does not hold up the window. Empty: on the caller's thread.
    using WorkRunner = std::function<void(const std::function<void()>& work)>;
    void setFileLoadRunner(WorkRunner runner) { loadRunner_ = std::move(runner); }
    const WorkRunner& fileLoadRunner() const { return loadRunner_; }

    // The closing exchange: when the adapter is ready, command 131 with the
    // closing pattern, then (still ready) one reply byte, read and ignored.
    void FinishUpdate();

    // The mask of the last successful challenge (22 bytes).
    const UpdateMask& updateMask() const { return updateMask_; }
    // Bytes 4 and 5 of the last boot query reply that began with "V".
    const std::array<std::uint8_t, update_exchange::kBootModelSize>& bootModel() const { return bootModel_; }

private:
    void endTimerOn();
    void pathA();
    bool adapterNeedsSwitch() const;

    link::LinkState& state_;
    link::ReportTransport& transport_;
    params::ServoSession& session_;
    link::MessageLog& log_;
    link::PollTimer& tmr1_;
    params::FileChooser& dlgOpen1_;
    ConfirmationDialog& form2_;
    RandomByteSource random_;
    cipher::TXAes xs1_;
    std::function<void(const FirmwareFile&)> fileLoaded_;
    WorkRunner loadRunner_;

    UpdateMask updateMask_{};
    std::array<std::uint8_t, update_exchange::kBootModelSize> bootModel_{};
};

}  // namespace ps::firmware
