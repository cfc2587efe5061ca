#pragma once
// The commands that work with a servo through the adapter. Each runs the
// window's own handlers on one core (cli/device_session.h), so the same gates,
// pauses and messages apply and nothing reaches a servo that the window could
// not send. The log lines go to stdout as they come; data follows them.
//
// Each returns normally on success, throws CommandFailure (exit 1) when the
// device or the command failed and UsageError (exit 2) for wrong input,
// always before anything is written to the servo.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.h"

namespace ps::cli {

// The programming adapters attached: "PATH<TAB>PRODUCT NAME" lines.
void listCommand(CommandContext& context);

// READ's identify and block read: family, version text and, for the first
// and second family, servo name and production date.
void identifyCommand(CommandContext& context);

// READ, then the settings one per line. `outputFile`: the 95 bytes READ got,
// unchanged (the file is created before anything is exchanged).
void readCommand(CommandContext& context, const std::optional<std::string>& outputFile);

// What a user does with OPEN and WRITE once the window's poll has found the
// servo: one poll tick, OPEN of `file`, WRITE.
void writeCommand(CommandContext& context, const std::string& file);

// READ, the FIELD=VALUE changes applied to the editor in the order given,
// WRITE. Every value is checked before anything is sent.
void setCommand(CommandContext& context, const std::vector<std::string>& assignments);

// READ, then DEFAULT when the window would offer it for this servo.
void defaultCommand(CommandContext& context);

// One poll tick (the servo identified and its name read, as on plug-in),
// then UPF with `file`. The model question is answered Yes with `yes`,
// asked on a terminal, answered No otherwise.
void flashCommand(CommandContext& context, const std::string& file, bool yes);

}  // namespace ps::cli
