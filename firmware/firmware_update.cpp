#include "firmware/firmware_update.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "common/open_values.h"
#include "common/path_text.h"
#include "firmware/firmware_error.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_key.h"

namespace ps::firmware {

namespace {

using namespace update_exchange;
using link::Command;

// The boot loader needs this long before its reply to the query is ready.
constexpr std::chrono::milliseconds kBootReplyPause{5};

char lowerAscii(char character) {
    return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

bool equalIgnoringCase(const std::string& left, const std::string& right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

}  // namespace

std::string confirmationQuestion(const std::string& moduleName) {
    return "Unable to determine the current module model.The firmware you currently select is suitable for "
           "module [ " +
           moduleName +
           " ].If you select an inappropriate firmware to update to the current module, it may cause "
           "damage.Please select YES to update, else please choose No.";
}

std::string writeErrorDetail(std::uint8_t reply, std::size_t lineIndex) {
    char text[64];
    std::snprintf(text, sizeof text, "-->0x%.2x at %zu line", static_cast<unsigned>(reply), lineIndex);
    return text;
}

FirmwareUpdate::FirmwareUpdate(link::LinkState& state, link::ReportTransport& transport,
                               params::ServoSession& session, link::MessageLog& log, link::PollTimer& tmr1,
                               params::FileChooser& dlgOpen1, ConfirmationDialog& form2, RandomByteSource random)
    : state_(state),
      transport_(transport),
      session_(session),
      log_(log),
      tmr1_(tmr1),
      dlgOpen1_(dlgOpen1),
      form2_(form2),
      random_(std::move(random)) {}

void FirmwareUpdate::FinishUpdate() {
    if (!state_.adapterReady) {
        return;
    }
    std::array<std::uint8_t, kPayloadSize> closing{};
    std::copy(open_values::kClosingPattern.begin(), open_values::kClosingPattern.end(), closing.begin());
    transport_.SendReport(Command::CloseUpdate, closing.data(), static_cast<std::int32_t>(closing.size()));
    if (state_.adapterReady) {
        // The boot loader's answer to the closing carries nothing to act on.
        std::array<std::uint8_t, link::kReportSize> reply{};
        static_cast<void>(transport_.ReceiveReport(reply.data(), kClosingReplySize));
    }
}

void FirmwareUpdate::endTimerOn() {
    FinishUpdate();
    tmr1_.start();
}

void FirmwareUpdate::pathA() {
    FinishUpdate();
    log_.appendLine(update_text::kPathA);
}

bool FirmwareUpdate::adapterNeedsSwitch() const {
    return state_.servoFamily == link::ServoFamily::None && state_.hidDevice != nullptr &&
           state_.hidDevice->productName().find(update_text::kSwitchingAdapterMark) != std::string::npos;
}

void FirmwareUpdate::imgUPFClick() {
    tmr1_.stop();
    bool adapterSwitched = false;

    if (!state_.adapterReady || state_.pollBusy) {
        log_.appendLine(update_text::kNotConnected);
        return;
    }

    if (adapterNeedsSwitch()) {
        transport_.SetAdapterConfigByte(kAdapterConfigForUpdate);
        adapterSwitched = true;
        // READ identifies the servo and its name; whatever it finds, the
        // update goes on.
        session_.imgReadClick();
    }

    // The command's one reply buffer. Zero at first, so a boot query that
    // gets no reply fails the "V" test.
    std::array<std::uint8_t, link::kReportSize> reply{};
    transport_.SendReport(Command::BootQuery, open_values::kBootQueryPattern.data(),
                          static_cast<std::int32_t>(open_values::kBootQueryPattern.size()));
    transport_.pause(kBootReplyPause);
    // Not examined: the "V" test on the buffer decides.
    static_cast<void>(transport_.ReceiveReport(reply.data(), kBootReplySize));
    if (reply[0] != kBootAnswer) {
        log_.appendLine(update_text::kBootError);
        endTimerOn();
        return;
    }
    log_.appendLine(update_text::kBootVersionPrefix +
                    std::string(reinterpret_cast<const char*>(reply.data()), kBootVersionSize));
    std::copy_n(reply.begin() + kBootModelOffset, kBootModelSize, bootModel_.begin());
    // Only boot loader V0.2 cannot be updated by this program.
    if (reply[1] == '0' && reply[3] == '2') {
        log_.appendLine(update_text::kBootTooOld);
        endTimerOn();
        return;
    }

    const std::optional<std::string> chosen = dlgOpen1_.chooseOpenFile(update_text::kFirmwareFilterIndex);
    if (!chosen) {
        pathA();
        return;
    }
    // Every line is checked here, before the challenge: a damaged file ends
    // the command (FirmwareError) before anything is erased.
    std::optional<FirmwareFile> loaded;
    const auto load = [&] { loaded.emplace(FirmwareFile::load(pathFromText(*chosen), firmwareKeySetting(), xs1_)); };
    if (loadRunner_) {
        loadRunner_(load);
    } else {
        load();
    }
    if (!loaded) {
        throw FirmwareError("firmware file " + *chosen + " was not loaded");
    }
    const FirmwareFile& file = *loaded;
    if (fileLoaded_) {
        fileLoaded_(file);
    }

    std::array<std::uint8_t, kPayloadSize> challenge{};
    for (std::uint8_t& byte : challenge) {
        byte = random_();
    }
    transport_.SendReport(Command::Challenge, challenge.data(), static_cast<std::int32_t>(challenge.size()));
    // Zero is a failed read; without an adapter (-1) the first erase or
    // write fails instead.
    if (transport_.ReceiveReport(reply.data(), kPayloadSize) == 0) {
        endTimerOn();
        log_.appendLine(update_text::kChallengeFailed);
        return;
    }
    for (std::size_t index = 0; index < kPayloadSize; ++index) {
        updateMask_[index] = challenge[index] ^ reply[index];
    }

    const FirmwareHeader& header = file.header();
    if (!header.hasMarker) {
        endTimerOn();
        return;
    }
    if (header.model != bootModel_) {
        endTimerOn();
        log_.appendLine(update_text::kModelMismatch);
        return;
    }
    const std::string servoName = withoutBlanks(session_.servoName());
    if (servoName.size() >= 2 || state_.servoFamily != link::ServoFamily::None) {
        if (!equalIgnoringCase(servoName, header.moduleName)) {
            endTimerOn();
            log_.appendLine(update_text::kNameMismatch);
            return;
        }
    } else if (!form2_.confirm(confirmationQuestion(header.moduleName))) {
        endTimerOn();
        log_.appendLine(update_text::kTerminated);
        return;
    }

    log_.appendLine(update_text::kUpdating);
    log_.repaint();

    std::optional<std::string> shownProgress;
    const std::size_t count = file.count();
    for (std::size_t index = 0; index < count; ++index) {
        const FirmwareLine& line = file.line(index);
        if (line.isErase) {
            RequestBuffer request = eraseRequest(line, random_);
            maskPayload(request, updateMask_);
            transport_.SendReport(Command::FirmwareLine, request.data(), kPayloadSize);
            reply[0] = 0;
            const std::int32_t received = transport_.ReceiveReport(reply.data(), kLineReplySize);
            if (received <= 0 || reply[0] != kEraseDone) {
                log_.appendLine(update_text::kEraseError);
                pathA();
                return;
            }
        }
        if (line.isData) {
            RequestBuffer request = writeRequest(line, random_);
            maskPayload(request, updateMask_);
            transport_.SendReport(Command::FirmwareLine, request.data(), kPayloadSize);
            reply[0] = 0;
            const std::int32_t received = transport_.ReceiveReport(reply.data(), kLineReplySize);
            // A reply that never came must not pass for a checksum of 0x00.
            if (received <= 0 || reply[0] != line.expectedChecksum()) {
                log_.appendLine(update_text::kWriteError);
                log_.appendLine(writeErrorDetail(reply[0], index));
                pathA();
                return;
            }
        }
        // The first step replaces the "Update...." line; later ones only
        // when the percentage changes, so a long file does not repaint the
        // log thousands of times.
        std::string progress = std::to_string(index * 100 / count) + "%";
        if (progress != shownProgress) {
            log_.deleteLastLine();
            log_.appendLine(progress);
            log_.repaint();
            shownProgress = std::move(progress);
        }
    }

    if (adapterSwitched && state_.hidDevice != nullptr) {
        transport_.SetAdapterConfigByte(kAdapterConfigNormal);
    }
    FinishUpdate();
    // The servo restarts with its new firmware: the next poll finds it anew.
    state_.pollBusy = false;
    state_.servoPresent = false;
    state_.servoWasPresent = false;
    state_.servoFamily = link::ServoFamily::None;
    tmr1_.start();
    log_.appendLine(update_text::kSuccess);
}

}  // namespace ps::firmware
