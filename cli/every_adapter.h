#pragma once
// --device all: the command on every attached adapter at the same time, one
// thread per adapter, each with its own link, log and result. The text
// output gives each adapter's lines under a "== PATH" heading, then
// "PATH<TAB>ok" or "PATH<TAB>failed: WHY" per adapter; the JSON document
// holds one result object per adapter under "results". Exit 1 if any failed.

#include <functional>

#include "cli/command_context.h"

namespace ps::cli {

inline constexpr const char* kEveryAdapter = "all";

void runOnEveryAdapter(CommandContext& context, const std::function<void(CommandContext&)>& command);

}  // namespace ps::cli
