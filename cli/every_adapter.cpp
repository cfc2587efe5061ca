/*
 * Runs one command on every adapter found, all at once: each adapter gets an AdapterRun with
 * options pinned to its path, a copy of the environment that can ask no questions, and its own
 * output buffers, and runOne executes the command for it on its own thread with a private
 * TerminalLog. Only after every thread is joined does the main thread read the runs: it replays
 * each adapter's buffered text in the order the adapters were found, then prints one verdict line
 * per adapter, and gathers the per-run documents under "results". The caller's status changes only
 * when some run did not succeed.
 */
#include "cli/every_adapter.h"

#include <sstream>
#include <thread>
#include <vector>

#include "cli/cli_error.h"
#include "cli/device_session.h"

namespace ps::cli {

namespace {

// Each run is written by exactly one thread and read by the main thread only after that thread is
// joined, so its fields need no locking.
struct AdapterRun {
    std::string path;
    GlobalOptions options;
    // No thread asks on the terminal: a question is answered by --yes or No.
    Environment environment;
    std::ostringstream out;
    std::ostringstream err;
    nlohmann::json document = nlohmann::json::object();
    ExitStatus status = ExitStatus::success;
    std::string problem;
    std::vector<std::string> log;
};

// Every std::exception is caught here, so one adapter's failure never leaves its thread; an
// exception escaping a std::thread's function would end the whole process.
void runOne(AdapterRun& run, const CommandContext& context, const std::function<void(CommandContext&)>& command) {
    // With --json or --quiet the log's lines are only collected; progress is never drawn, since
    // the output goes into a buffer and not to a terminal.
    TerminalLog log(run.out, run.err, run.options.json || run.options.quiet ? TerminalLog::Lines::quiet
                                                                             : TerminalLog::Lines::print,
                    TerminalLog::Progress::none, run.environment.now);
    // The context's document and both streams are the run's own, so no two threads ever write to
    // the same place.
    CommandContext adapterContext{run.options, run.environment, run.out,        run.err,
                                  log,         run.document,    context.simulation, run.out};
    try {
        command(adapterContext);
        run.status = adapterContext.status;
    } catch (const UsageError& error) {
        run.status = ExitStatus::usage;
        run.problem = error.what();
    } catch (const std::exception& error) {
        run.status = ExitStatus::failure;
        run.problem = error.what();
    }
    // Runs after a failure as well, so the log's lines are complete before they are copied.
    log.endProgress();
    run.log = log.lines();
}

}  // namespace

void runOnEveryAdapter(CommandContext& context, const std::function<void(CommandContext&)>& command) {
    // The adapters are listed once; each run then opens its own session by the path it was given.
    const std::vector<link::DeviceInfo> adapters = findAdapters(context.simulation, context.environment);
    if (adapters.empty()) {
        throw CommandFailure(
            "No programming adapter found. Plug the adapters in; program-software-cli list shows what is found.");
    }
    std::vector<std::unique_ptr<AdapterRun>> runs;
    for (const link::DeviceInfo& adapter : adapters) {
        auto run = std::make_unique<AdapterRun>();
        run->path = adapter.path;
        run->options = context.options;
        // Pinning the path makes the command's session open this one adapter and not interpret
        // "all" again.
        run->options.devicePath = adapter.path;
        run->environment = context.environment;
        // A question cannot be answered on a terminal shared by several threads, and drawn
        // progress would interleave, so both are switched off.
        run->environment.inputIsTerminal = false;
        run->environment.input = nullptr;
        run->environment.errorIsTerminal = false;
        runs.push_back(std::move(run));
    }
    {
        // std::thread, not std::jthread: libc++ 14 has no jthread. Every
        // thread started is joined, also when starting another one fails.
        std::vector<std::thread> threads;
        threads.reserve(runs.size());
        const auto joinAll = [&threads] {
            for (std::thread& thread : threads) thread.join();
        };
        try {
            for (auto& run : runs) {
                // The lambda holds a reference to the run's element of `runs`, which is no longer
                // resized, so the reference stays valid until the join.
                threads.emplace_back([&run, &context, &command] { runOne(*run, context, command); });
            }
        } catch (...) {
            joinAll();
            throw;
        }
        joinAll();
    }

    nlohmann::json results = nlohmann::json::array();
    bool anyFailed = false;
    bool allUsage = true;
    // Results follow the order findAdapters returned, not the order in which the threads finished.
    for (const auto& run : runs) {
        const bool ok = run->status == ExitStatus::success;
        anyFailed = anyFailed || !ok;
        // Usage is reported only when every run was a usage error: usage, usage, failure gives
        // failure; usage, usage gives usage.
        allUsage = allUsage && run->status == ExitStatus::usage;
        nlohmann::json result = run->document;
        result["adapter"] = run->path;
        result["ok"] = ok;
        result["exitStatus"] = static_cast<int>(run->status);
        result["log"] = run->log;
        if (!run->problem.empty()) result["error"] = run->problem;
        results.push_back(result);
        if (!context.options.json && !context.options.quiet) {
            context.out << "== " << run->path << '\n' << run->out.str() << std::flush;
        }
        context.err << run->err.str();
    }
    for (const auto& run : runs) {
        const bool ok = run->status == ExitStatus::success;
        // A failure is still reported on stderr under --quiet; --json leaves these lines out
        // completely.
        if (!context.options.json && (!context.options.quiet || !ok)) {
            (ok ? context.out : context.err) << run->path << '\t'
                                             << (ok ? "ok" : "failed" + (run->problem.empty() ? std::string()
                                                                                               : ": " + run->problem))
                                             << '\n';
        }
    }
    context.out << std::flush;
    context.document["results"] = results;
    if (anyFailed) context.status = allUsage ? ExitStatus::usage : ExitStatus::failure;
}

}  // namespace ps::cli
