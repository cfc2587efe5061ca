#include "cli/servo_commands.h"

#include <memory>

#include "cli/cli_error.h"
#include "cli/device_session.h"
#include "cli/field_assignment.h"
#include "cli/settings_listing.h"
#include "cli/standard_streams.h"
#include "common/hex_text.h"
#include "common/path_text.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_key.h"
#include "firmware/firmware_update.h"
#include "params/param_block.h"
#include "params/svo_file.h"

namespace ps::cli {

namespace {

using link::ServoFamily;

constexpr const char* kWriteSucceeded = "Success write parameter!";
constexpr const char* kDefaultSucceeded = "Success to default!";

std::string familyText(ServoFamily family) {
    switch (family) {
    case ServoFamily::FamilyA: return "A";
    case ServoFamily::FamilyB: return "B";
    case ServoFamily::FamilyC: return "C";
    case ServoFamily::None: break;
    }
    return "none";
}

nlohmann::json familyJson(ServoFamily family) {
    return family == ServoFamily::None ? nlohmann::json(nullptr) : nlohmann::json(familyText(family));
}

std::string hexText(const params::ParamBlock& block) { return hex::encode(block.data(), block.size()); }

// The window's editor page for a family that has one.
std::optional<params::EditorPage> pageOf(ServoFamily family) {
    if (family == ServoFamily::FamilyA) return params::EditorPage::FamilyA;
    if (family == ServoFamily::FamilyB) return params::EditorPage::FamilyB;
    return std::nullopt;
}

// A device session with no one to answer the firmware question (only UPF asks).
// READ succeeded when it identified a family and read the block.
void requireReadSucceeded(DeviceSession& device, const TerminalLog& log) {
    const firmware::ServoProgrammer& core = device.core();
    if (core.state.servoFamily != ServoFamily::None && core.session.lastReadBlock()) return;
    throw CommandFailure("READ failed: " + log.lastLine());
}

struct PlainSession {
    explicit PlainSession(CommandContext& context)
        : confirmation(TerminalConfirmation::Policy::no, nullptr, context.err),
          device(context.simulation, context.sessionTarget(), context.environment, context.log, confirmation) {}

    // Attaches the adapter and runs READ; a READ that fails ends the command.
    DeviceSession& attachAndRead(const TerminalLog& log) {
        device.attach();
        device.core().session.imgReadClick();
        requireReadSucceeded(device, log);
        return device;
    }

    // For a command that writes: the window's poll has found the servo
    // before READ can be clicked, and runs again before the next click, so
    // the writing command meets the family the poll left.
    DeviceSession& attachPollAndRead(const TerminalLog& log) {
        device.attach();
        device.pollOnce();
        attachAndRead(log);
        return device;
    }

    TerminalConfirmation confirmation;
    DeviceSession device;
};


void requireLastLine(const TerminalLog& log, const char* expected, const std::string& command) {
    if (log.lastLine() == expected) return;
    throw CommandFailure(command + " failed: " + (log.lastLine().empty() ? "no message" : log.lastLine()));
}

std::string byteText(std::uint8_t byte) { return "0x" + hex::encode(&byte, 1); }

}  // namespace

void verifyWrite(CommandContext& context, DeviceSession& device) {
    if (!context.options.verify) {
        context.document["verified"] = false;
        return;
    }
    const params::ParamBlock& sent = device.core().session.paramBlock();
    params::ParamBlock stored{};
    if (!device.core().transport.ReadBlock(link::Command::ReadParameters, 0, stored.data(), params::kBlockSize)) {
        context.document["verified"] = false;
        throw CommandFailure(
            "Verification failed: the block could not be read back after WRITE. The servo may hold what was sent or "
            "not; read it to see.");
    }
    std::string offsets;
    nlohmann::json differing = nlohmann::json::array();
    for (std::size_t offset = 0; offset < params::kBlockSize; ++offset) {
        if (sent[offset] == stored[offset]) continue;
        differing.push_back(offset);
        if (differing.size() <= 8) {
            offsets += (offsets.empty() ? "" : ", ") + std::to_string(offset) + " (written " + byteText(sent[offset]) +
                       ", read " + byteText(stored[offset]) + ")";
        }
    }
    context.document["verified"] = differing.empty();
    context.document["differingOffsets"] = differing;
    if (differing.empty()) return;
    if (differing.size() > 8) offsets += " and " + std::to_string(differing.size() - 8) + " more";
    throw CommandFailure("Verification failed: the servo holds other bytes than were written, at offset" +
                         std::string(differing.size() == 1 ? " " : "s ") + offsets + ".");
}

namespace {

void printSettings(CommandContext& context, const params::EditorState& editor, params::EditorPage page) {
    const std::vector<SettingLine> settings = listSettings(editor, page);
    for (const SettingLine& line : settings) context.print(line.text);
    context.document["settings"] = settingsObject(settings);
}

}  // namespace

void listCommand(CommandContext& context) {
    const std::vector<link::DeviceInfo> adapters = findAdapters(context.simulation, context.environment);
    context.document["adapters"] = nlohmann::json::array();
    for (const link::DeviceInfo& adapter : adapters) {
        context.print(adapter.path + "\t" + adapter.productName);
        context.document["adapters"].push_back({{"path", adapter.path}, {"productName", adapter.productName}});
    }
    if (adapters.empty() && !context.options.json) context.err << "No programming adapter found.\n";
}

namespace {

// The servo's identity as READ found it: family, version and, but for
// FamilyC (whose block means nothing to the tool), name and production date.
// Printed with `print`, always added to the document.
void describeServo(CommandContext& context, DeviceSession& device, bool print) {
    const ServoFamily family = device.core().state.servoFamily;
    // READ writes the version into the first page's label for every family.
    std::string version = device.labels().text(link::InfoLabel::VersionA);
    const std::string versionPrefix = "Version: ";
    if (version.starts_with(versionPrefix)) version.erase(0, versionPrefix.size());

    if (print) {
        context.print("Family: " + familyText(family));
        context.print("Version: " + version);
    }
    context.document["family"] = familyJson(family);
    context.document["version"] = version;
    if (family == ServoFamily::FamilyC) return;

    const params::ParamBlock& block = *device.core().session.lastReadBlock();
    const std::string name = params::servoNameText(block.data());
    const std::string production = params::productionDateText(block.data());
    if (print) {
        context.print("Servo: " + name);
        context.print("Production: " + production);
    }
    context.document["servoName"] = name;
    context.document["production"] = production;
}

}  // namespace

void identifyCommand(CommandContext& context) {
    PlainSession session(context);
    describeServo(context, session.attachAndRead(context.log), true);
}

void readCommand(CommandContext& context, const std::optional<std::filesystem::path>& outputFile) {
    // Created first, so that an output that cannot be created stops the
    // command before any exchange; removed again if READ fails.
    std::unique_ptr<params::SvoFileWriter> output;
    const bool toStandardOutput = outputFile && isStandardStream(*outputFile);
    if (outputFile && !toStandardOutput) output = std::make_unique<params::SvoFileWriter>(*outputFile);

    PlainSession session(context);
    DeviceSession& device = session.attachAndRead(context.log);

    const ServoFamily family = device.core().state.servoFamily;
    const params::ParamBlock& block = *device.core().session.lastReadBlock();
    describeServo(context, device, false);
    context.document["block"] = hexText(block);
    if (const std::optional<params::EditorPage> page = pageOf(family)) {
        printSettings(context, device.core().editor, *page);
    } else {
        context.document["settings"] = nullptr;
    }
    if (output) {
        output->commit(block);
        context.document["output"] = pathText(*outputFile);
    }
    if (toStandardOutput) {
        context.standardOutput.write(reinterpret_cast<const char*>(block.data()),
                                     static_cast<std::streamsize>(block.size()));
        context.standardOutput.flush();
        if (!context.standardOutput) throw CommandFailure("Cannot write the block to standard output");
    }
}

void writeOnServo(CommandContext& context, DeviceSession& device, const std::filesystem::path& file) {
    // The window's poll has found the servo before a user can click OPEN:
    // OPEN and WRITE act on the family it found.
    device.pollOnce();
    device.files().answer(1, file);
    device.core().session.imgOpenClick();
    device.core().session.img5Click();
    context.document["family"] = familyJson(device.core().state.servoFamily);
    requireLastLine(context.log, kWriteSucceeded, "WRITE");
    context.document["block"] = hexText(device.core().session.paramBlock());
    verifyWrite(context, device);
}

void writeCommand(CommandContext& context, const std::filesystem::path& file, bool force) {
    const InputFile input(file, context.environment.input, kSvoInputLimit, "*.svo file");
    if (!input.fromStandardInput()) requireExistingFile(file, "*.svo file");
    if (force) {
        warnIfNotOneBlock(context, input.path(), input.name());
    } else {
        requireOneBlock(input.path(), input.name());
    }

    PlainSession session(context);
    DeviceSession& device = session.device;
    device.attach();
    writeOnServo(context, device, input.path());
}

std::vector<FieldAssignment> parseAssignments(const std::vector<std::string>& assignments) {
    std::vector<FieldAssignment> changes;
    changes.reserve(assignments.size());
    for (const std::string& argument : assignments) changes.push_back(parseAssignment(argument));
    return changes;
}

void setOnServo(CommandContext& context, DeviceSession& device, const std::vector<FieldAssignment>& changes) {
    device.pollOnce();
    device.core().session.imgReadClick();
    requireReadSucceeded(device, context.log);
    const ServoFamily family = device.core().state.servoFamily;
    context.document["family"] = familyJson(family);
    const std::optional<params::EditorPage> page = pageOf(family);
    if (!page) {
        throw CommandFailure("The servo is of FamilyC: the editor has no settings for it. Nothing was written.");
    }

    // A change the editor refuses leaves the servo untouched: the editor is
    // worked on a copy until every change went through.
    params::EditorState edited = device.core().editor;
    for (const FieldAssignment& change : changes) applyAssignment(edited, *page, change);
    context.document["settings"] = settingsObject(listSettings(edited, *page));

    // The poll runs before the WRITE click as it would in the window; a
    // servo it does not recognise is refused by WRITE's own gate.
    device.pollOnce();
    device.core().editor = edited;
    device.core().session.img5Click();
    requireLastLine(context.log, kWriteSucceeded, "WRITE");
    context.document["block"] = hexText(device.core().session.paramBlock());
    verifyWrite(context, device);
}

void setCommand(CommandContext& context, const std::vector<std::string>& assignments) {
    const std::vector<FieldAssignment> changes = parseAssignments(assignments);
    PlainSession session(context);
    session.device.attach();
    setOnServo(context, session.device, changes);
}

void defaultCommand(CommandContext& context) {
    // READ sets DEFAULT's availability as the window does (by family and
    // production date); without a successful READ it is unknown.
    PlainSession session(context);
    DeviceSession& device = session.attachPollAndRead(context.log);
    context.document["family"] = familyJson(device.core().state.servoFamily);
    device.pollOnce();
    if (!device.editorPage().isDefaultEnabled()) {
        throw CommandFailure(
            "DEFAULT is not available for this servo: the window does not offer it for FamilyB servos nor for "
            "FamilyA servos produced before May 2020. Nothing was sent.");
    }
    device.core().session.vgcrnrbtnCornerButton9Click();
    requireLastLine(context.log, kDefaultSucceeded, "DEFAULT");
}

void flashCommand(CommandContext& context, const std::filesystem::path& givenFile, bool yes) {
    const InputFile input(givenFile, context.environment.input, kFirmwareInputLimit, "*.sfw firmware file");
    if (!input.fromStandardInput()) requireExistingFile(givenFile, "*.sfw firmware file");
    const std::filesystem::path& file = input.path();

    TerminalConfirmation::Policy policy = TerminalConfirmation::Policy::no;
    if (yes) {
        policy = TerminalConfirmation::Policy::yes;
    } else if (context.environment.inputIsTerminal && context.environment.input != nullptr) {
        policy = TerminalConfirmation::Policy::ask;
    }
    TerminalConfirmation confirmation(policy, context.environment.input, context.err);

    DeviceSession device(context.simulation, context.sessionTarget(), context.environment, context.log, confirmation);
    device.attach();
    flashOnServo(context, device, file, confirmation);
}

void flashOnServo(CommandContext& context, DeviceSession& device, const std::filesystem::path& file,
                  const TerminalConfirmation& confirmation) {
    device.pollOnce();
    device.files().answer(firmware::update_text::kFirmwareFilterIndex, file);
    // The bar's rate needs the file's line count: the update tells it once it
    // has loaded the file, which it does only once.
    device.core().update.setFileLoadedObserver(
        [&context](const firmware::FirmwareFile& loaded) { context.log.setProgressLineCount(loaded.count()); });
    device.core().update.imgUPFClick();
    context.log.endProgress();
    if (confirmation.question()) {
        context.document["question"] = *confirmation.question();
        context.document["answer"] = confirmation.answer();
    }
    const std::string last = context.log.lastLine();
    if (last == firmware::update_text::kSuccess) return;
    // Some endings log nothing of their own (a header without its marker).
    const bool reported = last.starts_with("Error") || last == firmware::update_text::kBootError ||
                          last == firmware::update_text::kBootTooOld;
    throw CommandFailure(reported ? "UPF failed: " + last
                                  : "UPF ended without \"" + std::string(firmware::update_text::kSuccess) +
                                        "\"; its last log line: " + (last.empty() ? "none" : last));
}

}  // namespace ps::cli
