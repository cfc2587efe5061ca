#pragma once
// batch write|set|flash: one servo after another on one adapter. For each
// servo the poll recognises: the command (write and set verify what they
// wrote), one result line, then the batch waits for the servo's removal. It
// goes on until Ctrl+C, --count servos, or (on the simulator) the end of the
// adapter's script. A servo that fails is reported and the batch goes on.
//
// Text: "TIME<TAB>SERVO NAME<TAB>VERSION<TAB>RESULT" per servo, then
// "Done: D, failed: F, skipped: S". With --json one JSON object per line per
// servo and a summary object (JSON Lines). Exit 1 if any servo failed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.h"

namespace ps::cli {

struct BatchJob {
    enum class Kind { write, set, flash };
    Kind kind = Kind::write;
    std::filesystem::path file;            // write, flash ("-": standard input)
    std::vector<std::string> assignments;  // set
    bool force = false;                    // write: a file that is not one block
    bool yes = false;                      // flash: the model question
};

void batchCommand(CommandContext& context, const BatchJob& job, std::optional<int> count);

// "2026-12-13T05:59:01Z" for now (UTC).
std::string utcTimeText();

}  // namespace ps::cli
