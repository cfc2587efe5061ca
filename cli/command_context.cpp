/*
 * Shared command helpers. They handle printing under the --json and --quiet switches, the session
 * target derived from the options, and warnings that go both to the error stream and to the JSON
 * document. There are also input-file checks that raise a UsageError before anything is sent to a
 * servo.
 */
#include "cli/command_context.h"

#include <system_error>

#include "cli/cli_error.h"
#include "cli/device_session.h"
#include "common/path_text.h"
#include "common/user_file.h"
#include "params/param_block.h"

namespace ps::cli {

void CommandContext::print(const std::string& line) const {
    // Ordinary output is suppressed both in JSON mode and in quiet mode.
    if (!options.json && !options.quiet) out << line << '\n' << std::flush;
}

SessionTarget CommandContext::sessionTarget() const {
    SessionTarget target;
    target.devicePath = options.devicePath;
    // The exchange trace is written to the error stream only with -v.
    target.trace = options.verbose ? &err : nullptr;
    target.wait = options.wait;
    return target;
}

void CommandContext::warn(const std::string& message) const {
    // Ends any progress line first, so the warning starts on a line of its own.
    log.endProgress();
    err << "warning: " << message << '\n' << std::flush;
    document["warnings"].push_back(message);
}

void requireExistingFile(const std::filesystem::path& path, const std::string& kind) {
    const std::string name = pathText(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing file is not treated as a failed lookup here; it falls through to the clearer "no
    // such file" message below.
    if (error && error != std::errc::no_such_file_or_directory) {
        throw UsageError("Cannot open file " + name + ": " + error.message() + ". Give the path of a readable " + kind +
                         ".");
    }
    if (!std::filesystem::exists(status)) {
        throw UsageError("Cannot open file " + name + ": there is no such file. Give the path of an existing " + kind +
                         ".");
    }
    // The checks run in order: existence, directory, then any non-regular kind.
    if (std::filesystem::is_directory(status)) {
        throw UsageError("Cannot open file " + name + ": it is a directory. Give the path of a " + kind + ".");
    }
    // A FIFO, socket or device would be waited on, or read as endless bytes.
    if (!std::filesystem::is_regular_file(status)) {
        throw UsageError("Cannot open file " + name + ": it is " + files::fileKindText(status.type()) +
                         ", not a regular file. Give the path of a " + kind + ".");
    }
}

void requireOneBlock(const std::filesystem::path& path, const std::string& name) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw UsageError("Cannot tell the size of " + name + ": " + error.message() + ". Nothing was sent.");
    // Only a size of exactly one block passes; any other size, including an empty file, raises a
    // UsageError.
    if (size == params::kBlockSize) return;
    throw UsageError(name + " holds " + std::to_string(size) + " bytes, not " + std::to_string(params::kBlockSize) +
                     ": it is not a whole configuration file. Nothing was sent. Give --force to write it as OPEN "
                     "takes it (missing bytes as 0, extra bytes ignored).");
}

void warnIfNotOneBlock(const CommandContext& context, const std::filesystem::path& path, const std::string& name) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Unlike requireOneBlock, failing to read the size only warns and lets the write go on.
    if (error) {
        context.warn("cannot tell the size of " + name + ": " + error.message());
        return;
    }
    // A file of exactly one block produces no warning.
    if (size < params::kBlockSize) {
        context.warn(name + " holds " + std::to_string(size) + " bytes, not " + std::to_string(params::kBlockSize) +
                     ": the bytes it lacks are taken as 0.");
    } else if (size > params::kBlockSize) {
        context.warn(name + " holds " + std::to_string(size) + " bytes, not " + std::to_string(params::kBlockSize) +
                     ": only its first " + std::to_string(params::kBlockSize) + " are used.");
    }
}

}  // namespace ps::cli
