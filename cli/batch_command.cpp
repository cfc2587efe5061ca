/*
 * Runs one batch job over a stream of servos on a single adapter. The file or assignments are
 * checked once, before any servo is touched. Then a loop waits for a servo to arrive, runs write,
 * set or flash on it, and records one result. After that it waits for the servo's removal. Each
 * servo gets its own JSON document. The counts end up in the summary written to the shared context
 * document.
 */
#include "cli/batch_command.h"

#include <chrono>
#include <ctime>

#include "cli/cli_error.h"
#include "cli/device_session.h"
#include "cli/field_assignment.h"
#include "cli/servo_commands.h"
#include "cli/standard_streams.h"
#include "link/front_end.h"
#include "params/param_block.h"

namespace ps::cli {

namespace {

// The final return is reached only for a value outside the three enumerators.
const char* kindName(BatchJob::Kind kind) {
    switch (kind) {
    case BatchJob::Kind::write: return "write";
    case BatchJob::Kind::set: return "set";
    case BatchJob::Kind::flash: return "flash";
    }
    return "write";
}

// Returns the text without its prefix, or unchanged when the prefix is absent; for example,
// "Version: 1.2" becomes "1.2".
std::string labelValue(const std::string& text, const std::string& prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

}  // namespace

// The format needs 20 characters plus the NUL, for example "2026-12-13T05:59:01Z", so 32 bytes is
// enough.
std::string utcTimeText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
#if defined(_WIN32)
    ::gmtime_s(&parts, &now);
#else
    ::gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

void batchCommand(CommandContext& context, const BatchJob& job, std::optional<int> count) {
    // Everything the servos get is checked once, before the first servo.
    std::optional<InputFile> input;
    std::vector<FieldAssignment> changes;
    if (job.kind == BatchJob::Kind::set) {
        changes = parseAssignments(job.assignments);
    } else {
        const bool firmware = job.kind == BatchJob::Kind::flash;
        const std::string kind = firmware ? "*.sfw firmware file" : "*.svo file";
        // Firmware and configuration files get different size limits; standard input ("-") skips
        // the existence check below.
        input.emplace(job.file, context.environment.input, firmware ? kFirmwareInputLimit : kSvoInputLimit, kind);
        if (!input->fromStandardInput()) requireExistingFile(job.file, kind);
        if (!firmware) {
            // With --force, a file that is not one block only earns a warning instead of a
            // refusal. Flash files get neither check.
            if (job.force) {
                warnIfNotOneBlock(context, input->path(), input->name());
            } else {
                requireOneBlock(input->path(), input->name());
            }
        }
    }

    // The batch never asks on a terminal: the answer is Yes with --yes and No otherwise, so no
    // input stream is needed.
    TerminalConfirmation confirmation(job.yes ? TerminalConfirmation::Policy::yes : TerminalConfirmation::Policy::no,
                                      nullptr, context.err);
    SessionTarget target = context.sessionTarget();
    target.wait.reset();  // the batch waits for each servo itself
    DeviceSession device(context.simulation, target, context.environment, context.log, confirmation);

    int done = 0;
    int failed = 0;
    int skipped = 0;
    std::string ending = "count";
    // Without --count the loop ends only when a wait returns something other than ready: an
    // interruption, or the end of the simulator script.
    for (int index = 0; !count || index < *count; ++index) {
        const DeviceSession::WaitResult arrival = device.waitForServo(true, std::nullopt);
        if (arrival != DeviceSession::WaitResult::ready) {
            ending = arrival == DeviceSession::WaitResult::interrupted ? "interrupted" : "scriptEnded";
            break;
        }
        const params::ServoSession& session = device.core().session;
        const bool familyB = device.core().state.servoFamily == link::ServoFamily::FamilyB;
        const std::string name = session.servoName();
        const std::string version = labelValue(
            device.labels().text(familyB ? link::InfoLabel::VersionB : link::InfoLabel::VersionA), "Version: ");

        nlohmann::json servo = {{"schemaVersion", kJsonSchemaVersion},
                                {"command", std::string("batch ") + kindName(job.kind)},
                                {"type", "servo"},
                                {"index", index + 1},
                                {"time", utcTimeText()},
                                {"servoName", name},
                                {"version", version}};
        // Same context as the batch, except the per-servo document, so each command writes its
        // details into that servo's JSON object.
        CommandContext servoContext{context.options, context.environment, context.out, context.err,
                                    context.log,     servo,               context.simulation, context.standardOutput};
        std::string result = "done";
        std::string problem;
        try {
            switch (job.kind) {
            case BatchJob::Kind::write: writeOnServo(servoContext, device, input->path()); break;
            case BatchJob::Kind::set: setOnServo(servoContext, device, changes); break;
            case BatchJob::Kind::flash:
                flashOnServo(servoContext, device, input->path(), confirmation);
                break;
            }
        } catch (const std::exception& error) {
            problem = error.what();
            // The firmware question answered No: nothing was sent to it.
            result = confirmation.question() && !confirmation.answer() ? "skipped" : "failed";
        }
        if (result == "done") ++done;
        else if (result == "failed") ++failed;
        else ++skipped;
        servo["result"] = result;
        if (!problem.empty()) servo["error"] = problem;

        if (context.options.json) {
            // One compact line per servo (JSON Lines); invalid UTF-8 in names or errors is
            // replaced rather than throwing.
            context.standardOutput << servo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'
                                   << std::flush;
        } else if (!context.options.quiet || result != "done") {
            std::ostream& stream = context.options.quiet ? context.err : context.out;
            stream << servo["time"].get<std::string>() << '\t' << name << '\t' << version << '\t' << result
                   << (problem.empty() ? "" : ": " + problem) << '\n'
                   << std::flush;
        }

        // After the last counted servo the batch stops at once, without waiting for its removal.
        if (count && index + 1 >= *count) break;
        const DeviceSession::WaitResult removal = device.waitForServo(false, std::nullopt);
        if (removal != DeviceSession::WaitResult::ready) {
            ending = removal == DeviceSession::WaitResult::interrupted ? "interrupted" : "scriptEnded";
            break;
        }
    }

    context.document["type"] = "summary";
    context.document["job"] = kindName(job.kind);
    context.document["done"] = done;
    context.document["failed"] = failed;
    context.document["skipped"] = skipped;
    context.document["ending"] = ending;
    if (!context.options.json && !context.options.quiet) {
        context.out << "Done: " << done << ", failed: " << failed << ", skipped: " << skipped << '\n' << std::flush;
    }
    // Skipped servos do not change the exit status; only failures do.
    if (failed > 0) context.status = ExitStatus::failure;
}

}  // namespace ps::cli
