#pragma once
// The commands that work with a servo through the adapter. Each runs the
// window's own handlers on one core (cli/device_session.h), so the same gates,
// pauses and messages apply and nothing reaches a servo that the window could
// not send. The log lines go to stdout as they come; data follows them.
//
// Each returns normally on success, throws CommandFailure (exit 1) when the
// device or the command failed and UsageError (exit 2) for wrong input,
// always before anything is written to the servo.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/command_context.h"
#include "cli/device_session.h"
#include "cli/field_assignment.h"

namespace ps::cli {

// The programming adapters attached: "PATH<TAB>PRODUCT NAME" lines.
void listCommand(CommandContext& context);

// READ's identify and block read: family, version text and, for the first
// and second family, servo name and production date.
void identifyCommand(CommandContext& context);

// READ, then the settings one per line. `outputFile`: the 95 bytes READ got,
// unchanged (the file is created before anything is exchanged).
void readCommand(CommandContext& context, const std::optional<std::filesystem::path>& outputFile);

// What a user does with OPEN and WRITE once the window's poll has found the
// servo: one poll tick, OPEN of `file` ("-": standard input), WRITE, and the
// block read back and compared (unless --no-verify). A file that is not
// exactly one block long is refused (UsageError) unless `force`.
void writeCommand(CommandContext& context, const std::filesystem::path& file, bool force);

// READ, the FIELD=VALUE changes applied to the editor in the order given,
// a poll tick as the window runs before the click, WRITE, verification.
// Every value is checked before anything is sent.
void setCommand(CommandContext& context, const std::vector<std::string>& assignments);

// The parts of write, set and flash that run once the adapter is attached
// (also for each servo of a batch and each adapter of --device all).
void writeOnServo(CommandContext& context, DeviceSession& device, const std::filesystem::path& file);
std::vector<FieldAssignment> parseAssignments(const std::vector<std::string>& assignments);
void setOnServo(CommandContext& context, DeviceSession& device, const std::vector<FieldAssignment>& changes);
void flashOnServo(CommandContext& context, DeviceSession& device, const std::filesystem::path& file,
                  const TerminalConfirmation& confirmation);

// After a successful WRITE: reads the block back and compares it byte for
// byte with what was sent; CommandFailure names the differing offsets.
// Adds "verified" and "differingOffsets" to the document.
void verifyWrite(CommandContext& context, DeviceSession& device);

// READ, then DEFAULT when the window would offer it for this servo: not
// for FamilyB servos nor FamilyA servos produced before May 2020; a FamilyC
// servo leaves it offered, as in the window.
void defaultCommand(CommandContext& context);

// One poll tick (the servo identified and its name read, as on plug-in),
// then UPF with `file`. The model question is answered Yes with `yes`,
// asked on a terminal, answered No otherwise.
void flashCommand(CommandContext& context, const std::filesystem::path& file, bool yes);

}  // namespace ps::cli
