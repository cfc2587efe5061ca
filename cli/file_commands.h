#pragma once
// The commands that work on files alone, without a servo: the settings a
// configuration file holds, the comparison of two, and the firmware file
// layer (decryption and encryption with the firmware key setting).

#include <filesystem>
#include <string>

#include "cli/command_context.h"
#include "params/params_front_end.h"

namespace ps::cli {

// The settings of `file` as the editor of `family` shows them after OPEN.
void showCommand(CommandContext& context, const std::filesystem::path& file, params::EditorPage family);

// The settings that differ ("-" first file, "+" second file), then every
// byte that differs in bits the editor does not read from both
// ("offset 72: 0x53 -> 0x41").
void diffCommand(CommandContext& context, const std::filesystem::path& first, const std::filesystem::path& second,
                 params::EditorPage family);

// Decrypts a *.sfw file into its plaintext, in memory. Only a decryption
// that succeeded is written, to `output` as a new file (created exclusively,
// readable by the user only; an existing name, a symbolic link included, is
// refused with UsageError). Otherwise nothing is written, and UsageError (a
// damaged or foreign file) or CommandFailure says why.
void sfwDecryptCommand(CommandContext& context, const std::filesystem::path& input,
                       const std::filesystem::path& output);

// Encrypts a plaintext into a *.sfw file, in memory; the output is replaced
// whole or not at all (files::FileReplacement).
void sfwEncryptCommand(CommandContext& context, const std::filesystem::path& input,
                       const std::filesystem::path& output);

}  // namespace ps::cli
