/*
 * Turns the argument list into one run of a command. A CLI11 parser is built with the global
 * options and each subcommand bound to local variables, and the arguments are parsed. The bound
 * values are then checked against each other, turned into GlobalOptions and paths, and one action
 * is chosen for the command given. The action runs with a CommandContext whose log, JSON document
 * and optional simulator all live on run's stack. Exceptions become exit statuses, the simulator
 * state is saved afterwards, and with --json one document closes the run.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/cli_error.h"
#include "cli/batch_command.h"
#include "cli/command_context.h"
#include "cli/every_adapter.h"
#include "cli/standard_streams.h"
#include "common/version.h"
#include "cli/field_assignment.h"
#include "cli/file_commands.h"
#include "cli/servo_commands.h"
#include "cli/simulation.h"
#include "cli/terminal_log.h"
#include "firmware/firmware_error.h"
#include "cli/udev_rule_command.h"
#include "common/path_text.h"

namespace ps::cli {

namespace {

constexpr const char* kProgram = "program-software-cli";

// The deepest subcommand given, as typed ("sfw decrypt"), or empty.
std::string commandPath(const CLI::App& app) {
    std::string path;
    const CLI::App* level = &app;
    // After parsing, get_subcommands lists only the subcommands that were given, so the walk
    // follows one chain down: 'batch set FIELD=VALUE' yields 'batch set', and options alone yield
    // an empty path.
    while (!level->get_subcommands().empty()) {
        level = level->get_subcommands().front();
        if (!path.empty()) path += ' ';
        path += level->get_name();
    }
    return path;
}

// The help writes a flag with an optional value as "--simulate{}"; users
// write it as --simulate or --simulate=STATE.json.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        // Only the first '{}' is replaced: --wait gets [=SECONDS], and every other such flag (here
        // --simulate) gets [=STATE.json]; names without braces pass through unchanged.
        if (const std::size_t braces = name.find("{}"); braces != std::string::npos) {
            name.replace(braces, 2, name.starts_with("--wait") ? "[=SECONDS]" : "[=STATE.json]");
        }
        return name;
    }
};

std::string helpHint(const std::string& command) {
    // For 'sfw decrypt' this gives See 'program-software-cli sfw decrypt --help'.; an empty
    // command points at the top-level help.
    return std::string("See '") + kProgram + (command.empty() ? "" : " " + command) + " --help'.";
}

constexpr const char* kFooter =
    "Exit status: 0 success (diff: the files are the same); 1 the device or the command failed, a verification "
    "found other bytes than were written, a batch had a failed servo, --wait timed out (diff: the files differ); "
    "2 the command line or an input is wrong (nothing was sent).\n"
    "FILE may be - for standard input or output.\n"
    "Environment: PROGRAM_SOFTWARE_FIRMWARE_KEY, 32 hexadecimal digits: the firmware key for flash and sfw (default: "
    "the built-in key).";

// --wait[=SECONDS]: "" waits as long as it takes.
std::chrono::milliseconds waitDuration(const std::string& text) {
    // The maximum is a marker, not a length: DeviceSession::attach tests for it and then sets no
    // deadline, so now plus this duration is never computed.
    if (text.empty()) return std::chrono::milliseconds::max();
    std::size_t used = 0;
    double seconds = -1;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        // stod throws when no number starts the text or it is out of range; zeroing used makes the
        // check below refuse it like trailing junk.
        used = 0;
    }
    // The whole text must be the number: '30s' parses with used 2 of 3 and is refused. The negated
    // comparison also refuses NaN, and the one-year cap keeps the millisecond count far from
    // overflowing.
    if (used != text.size() || !(seconds >= 0) || seconds > 86400.0 * 365) {
        throw UsageError("--wait=" + text + ": give the seconds to wait, e.g. --wait=30, or --wait alone to wait "
                         "as long as it takes.");
    }
    // Rounds to the nearest millisecond: '1.5' gives 1500 ms, and '0.0004' gives 0.4 + 0.5,
    // truncated to 0.
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0 + 0.5));
}

void printDocument(std::ostream& out, const nlohmann::json& document, bool oneLine) {
    // Indent -1 prints one line, which a batch's JSON Lines need, and 2 prints an indented block;
    // the replace handler substitutes invalid UTF-8, such as from odd file names, where dump would
    // otherwise throw.
    out << document.dump(oneLine ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'
        << std::flush;
}

// A usage error before the command could be run: as text, or as a JSON
// document with --json.
int usageError(const std::string& message, const std::string& command, bool json, std::ostream& out,
               std::ostream& err) {
    // The document carries the same keys the end of run writes (ok, exitStatus, log, error), so a
    // script reads early and late failures alike.
    if (json) {
        printDocument(out,
                      {{"schemaVersion", kJsonSchemaVersion},
                       {"command", command},
                       {"ok", false},
                       {"exitStatus", static_cast<int>(ExitStatus::usage)},
                       {"error", message},
                       {"log", nlohmann::json::array()}},
                      false);
    }
    // The message goes to err in both modes, which leaves stdout to the JSON document alone.
    err << message << '\n';
    return static_cast<int>(ExitStatus::usage);
}

params::EditorPage familyPage(const std::string& letter) {
    // The option's check already limits --family to A or B in either case, so only the default 'A'
    // or a 'B' arrives here.
    return letter == "B" || letter == "b" ? params::EditorPage::FamilyB : params::EditorPage::FamilyA;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        const Environment& environment) {
    // Everything the options and subcommands bind lives in this frame, and most action lambdas
    // below capture it by reference, so an action is only valid until run returns.
    GlobalOptions options;
    CLI::App app{"Configures programmable RC servos through the USB programming adapter: every operation of the "
                 "Program Software window, from a terminal or a script.",
                 kProgram};
    // On Windows, CLI11 would take "/dir/x.svo" for an option "/dir".
    app.allow_windows_style_options(false);
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string(kProgram) + " " + ps::kVersion);
    // Zero subcommands are accepted so that --help and --version work alone; a missing command is
    // reported after parsing, together with the list of command names.
    app.require_subcommand(0, 1);
    app.footer(kFooter);

    std::string simulationStateFile;
    // The '{}' in the name lets the flag take an optional =VALUE. Given bare, the string stays
    // empty, so only count() below tells whether --simulate was present.
    app.add_flag("--simulate{}", simulationStateFile,
                 "Run on the simulated adapter: the demo servo, or the state in STATE.json given as "
                 "--simulate=STATE.json");
    std::string saveSimStateFile;
    app.add_option("--save-sim-state", saveSimStateFile,
                   "Write the simulator's state (JSON) to FILE when the command ends, also when it failed")
        ->type_name("FILE");
    std::string devicePath;
    app.add_option("--device", devicePath,
                   "The adapter to use when several are attached (default: the first); all: every adapter at once")
        ->type_name("PATH|all");
    app.add_flag("--json", options.json,
                 "Machine-readable output: one JSON document per command (batch: one line per servo and a summary)");
    app.add_flag("-q,--quiet", options.quiet, "Print only errors");
    app.add_flag("-v,--verbose", options.verbose, "Also every exchange's request and reply bytes (hex) on stderr");
    std::string waitText;
    // Same optional-value form as --simulate: an empty string after parsing means waiting without
    // limit, and waitDuration checks any value only once parsing has succeeded.
    app.add_flag("--wait{}", waitText,
                 "Wait for an adapter and a servo before the command runs: as long as it takes, or up to SECONDS");
    bool noVerify = false;
    // Stored inverted: options.verify is set to its negation after parsing, so verification stays
    // on by default.
    app.add_flag("--no-verify", noVerify, "Do not read the block back after WRITE to compare it with what was sent");

    const auto command = [&app](const char* name, const char* description) {
        CLI::App* subcommand = app.add_subcommand(name, description);
        // fallthrough passes options the subcommand does not know up to the app, so global options
        // such as --json may follow the command name.
        subcommand->fallthrough();
        return subcommand;
    };

    CLI::App* listCommandLine = command("list", "List the adapters found: path and product name");
    CLI::App* identifyCommandLine =
        command("identify", "Identify the servo (as READ does): family, version, servo name, production date");

    CLI::App* readCommandLine = command("read", "READ: the log, then the servo's settings, one per line");
    std::string readOutput;
    readCommandLine->add_option("-o,--output", readOutput, "Also write the 95 bytes read, unchanged, to FILE.svo")
        ->type_name("FILE.svo");

    CLI::App* writeCommandLine =
        command("write", "OPEN FILE.svo, then WRITE: the file's settings into the servo's own block, verified");
    std::string writeFile;
    bool force = false;
    // write and batch write share this one flag, just as they share writeFile; at most one of them
    // is parsed in a run.
    const auto forceOption = [&force](CLI::App* subcommand) {
        subcommand->add_flag("--force", force,
                             "Write a file that is not exactly 95 bytes long as OPEN takes it (missing bytes as 0)");
    };
    writeCommandLine->add_option("file", writeFile, "The configuration file")->required()->type_name("FILE.svo");
    forceOption(writeCommandLine);

    CLI::App* setCommandLine =
        command("set", "READ, change settings as in the editor (in the order given), WRITE");
    std::vector<std::string> assignments;
    setCommandLine->add_option("assignments", assignments, "The settings to change")
        ->required()
        ->type_name("FIELD=VALUE");
    setCommandLine->footer("Fields (FamilyA unless marked):\n" + fieldHelp() +
                           "Switching narrow-band or sanwa-ssr rescales the angle as the editor does; the levels "
                           "can be set only while overload is on.");

    CLI::App* defaultCommandLine = command(
        "default",
        "DEFAULT: restore the factory settings where the window offers it (not for FamilyB servos nor FamilyA "
        "servos produced before May 2020)");

    std::string familyLetter = "A";
    const auto familyOption = [&familyLetter](CLI::App* subcommand) {
        subcommand->add_option("--family", familyLetter, "The servo family the file is for (default A)")
            ->check(CLI::IsMember({"A", "B"}, CLI::ignore_case))
            ->type_name("A|B");
    };
    CLI::App* showCommandLine = command("show", "The settings a configuration file holds, without a servo");
    std::string showFile;
    showCommandLine->add_option("file", showFile, "The configuration file")->required()->type_name("FILE.svo");
    familyOption(showCommandLine);

    CLI::App* diffCommandLine = command(
        "diff", "The settings in which two configuration files differ, then their other differing bytes");
    std::string diffFirst;
    std::string diffSecond;
    diffCommandLine->add_option("first", diffFirst, "The first file")->required()->type_name("A.svo");
    diffCommandLine->add_option("second", diffSecond, "The second file")->required()->type_name("B.svo");
    familyOption(diffCommandLine);

    CLI::App* flashCommandLine = command("flash", "UPF: update the servo's firmware from FILE.sfw");
    std::string flashFile;
    bool flashYes = false;
    flashCommandLine->add_option("file", flashFile, "The encrypted firmware file")->required()->type_name("FILE.sfw");
    flashCommandLine->add_flag("-y,--yes", flashYes,
                               "Answer Yes when the servo's model cannot be determined (asked on a terminal, "
                               "answered No otherwise)");

    CLI::App* batchCommandLine =
        command("batch", "One servo after another: write, set or flash each servo plugged in, until Ctrl+C or --count");
    // batch needs exactly one of write, set or flash; without one, parsing ends in a usage error.
    batchCommandLine->require_subcommand(1);
    int batchCount = 0;
    // PositiveNumber refuses 0 and negatives; the value is passed on only when --count was
    // counted, so the initial 0 never reaches batchCommand.
    batchCommandLine->add_option("--count", batchCount, "Stop after N servos")->type_name("N")->check(
        CLI::PositiveNumber);
    CLI::App* batchWriteCommandLine = batchCommandLine->add_subcommand("write", "write FILE.svo to each servo");
    batchWriteCommandLine->add_option("file", writeFile, "The configuration file")->required()->type_name("FILE.svo");
    forceOption(batchWriteCommandLine);
    CLI::App* batchSetCommandLine = batchCommandLine->add_subcommand("set", "set FIELD=VALUE... on each servo");
    batchSetCommandLine->add_option("assignments", assignments, "The settings to change")
        ->required()
        ->type_name("FIELD=VALUE");
    CLI::App* batchFlashCommandLine = batchCommandLine->add_subcommand("flash", "flash FILE.sfw into each servo");
    batchFlashCommandLine->add_option("file", flashFile, "The encrypted firmware file")->required()->type_name(
        "FILE.sfw");
    batchFlashCommandLine->add_flag("-y,--yes", flashYes, "Answer Yes when a servo's model cannot be determined");
    // The nested commands fall through as well, so a global option placed after 'batch write FILE'
    // travels up two levels to the app.
    for (CLI::App* subcommand : {batchWriteCommandLine, batchSetCommandLine, batchFlashCommandLine}) {
        subcommand->fallthrough();
    }

    CLI::App* sfwCommandLine = command("sfw", "The firmware file layer, with the firmware key");
    sfwCommandLine->require_subcommand(1);
    CLI::App* decryptCommandLine = sfwCommandLine->add_subcommand("decrypt", "Decrypt IN.sfw into OUT.txt");
    CLI::App* encryptCommandLine = sfwCommandLine->add_subcommand("encrypt", "Encrypt IN.txt into OUT.sfw");
    std::string sfwInput;
    std::string sfwOutput;
    for (CLI::App* subcommand : {decryptCommandLine, encryptCommandLine}) {
        subcommand->fallthrough();
        subcommand->add_option("input", sfwInput, "The file to read")->required()->type_name("IN");
        subcommand->add_option("output", sfwOutput, "The file to write")->required()->type_name("OUT");
    }

    CLI::App* udevRuleCommandLine =
        command("udev-rule", "Print the udev rule that lets users open the adapter without root");
    bool udevRuleInstall = false;
    udevRuleCommandLine->add_flag("--install", udevRuleInstall,
                                  "Write it to /etc/udev/rules.d and reload udev (as root: use sudo)");

    // Known before parsing, so that a usage error can be given as JSON too.
    const bool jsonWanted = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
    // CLI11's vector overload of parse consumes its arguments from the back, so the list is handed
    // over reversed.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::Success& success) {
        return app.exit(success, out, err);  // --help, --version
    } catch (const CLI::ExtrasError& error) {
        // Extra words: the first one not starting with '-' is taken as the culprit. When no
        // command was parsed, that word is named as an unknown command, e.g. 'lst' gives 'lst' is
        // not a program-software-cli command.; otherwise CLI11's own text is kept.
        const std::string path = commandPath(app);
        std::string word;
        for (const std::string& argument : app.remaining()) {
            if (!argument.starts_with("-")) {
                word = argument;
                break;
            }
        }
        std::string message = path.empty() && !word.empty()
                                  ? "'" + word + "' is not a " + kProgram + " command."
                                  : std::string(error.what());
        // A state file given with a space, as in '--simulate state.json read', is left over as an
        // extra word, because the flag takes a value only after '='.
        if (word.ends_with(".json")) message += " A simulator state is given as --simulate=" + word + ".";
        return usageError(message + "\n" + helpHint(path), path, jsonWanted, out, err);
    } catch (const CLI::ParseError& error) {
        // Every other parse error (an unknown option, a missing argument, a failed check) keeps
        // CLI11's text and adds the help hint for the command reached.
        return usageError(std::string(error.what()) + "\n" + helpHint(commandPath(app)), commandPath(app),
                          jsonWanted, out, err);
    }

    const std::string commandName = commandPath(app);
    // Parsing succeeded but no command was given: the names come from every subcommand, since
    // get_subcommands with an empty filter returns all of them.
    if (commandName.empty()) {
        std::string names;
        for (const CLI::App* subcommand : app.get_subcommands({})) {
            names += (names.empty() ? "" : ", ") + subcommand->get_name();
        }
        return usageError("A command is required: " + names + ". " + helpHint(""), "", jsonWanted, out, err);
    }
    // The flag's string cannot show presence, because it stays empty when the flag is bare, so the
    // count decides; a state file is taken only together with --simulate.
    options.simulate = app.count("--simulate") > 0;
    if (options.simulate && !simulationStateFile.empty()) {
        options.simulationStateFile = pathFromText(simulationStateFile);
    }
    if (app.count("--save-sim-state") > 0) options.saveSimStateFile = pathFromText(saveSimStateFile);
    if (app.count("--device") > 0) options.devicePath = devicePath;
    options.verify = !noVerify;
    const bool everyAdapter = options.devicePath == std::string(kEveryAdapter);
    const bool batch = batchCommandLine->parsed();
    // File names are UTF-8 text on every platform; from here on they are paths.
    const std::filesystem::path readOutputFile = pathFromText(readOutput);
    const std::filesystem::path writeInputFile = pathFromText(writeFile);
    const std::filesystem::path showInputFile = pathFromText(showFile);
    const std::filesystem::path diffFirstFile = pathFromText(diffFirst);
    const std::filesystem::path diffSecondFile = pathFromText(diffSecond);
    const std::filesystem::path flashInputFile = pathFromText(flashFile);
    const std::filesystem::path sfwInputFile = pathFromText(sfwInput);
    const std::filesystem::path sfwOutputFile = pathFromText(sfwOutput);
    // Set only when read -o names '-': the bytes read then take stdout.
    const bool readToStandardOutput = readCommandLine->parsed() && readCommandLine->count("--output") > 0 &&
                                      isStandardStream(readOutputFile);
    const bool sfwToStandardOutput =
        (decryptCommandLine->parsed() || encryptCommandLine->parsed()) && isStandardStream(sfwOutputFile);
    // A file written to "-" takes stdout: the text goes to stderr instead.
    const bool dataOnStandardOutput = readToStandardOutput || sfwToStandardOutput;
    // Usage errors found after parsing use the parsed --json rather than the early scan in
    // jsonWanted, and name the command for the help hint.
    const auto refuse = [&](const std::string& message) {
        return usageError(message + " " + helpHint(commandName), commandName, options.json, out, err);
    };
    try {
        if (app.count("--wait") > 0) options.wait = waitDuration(waitText);
    } catch (const UsageError& error) {
        return refuse(error.what());
    }
    // These rules between options are checked after parsing; each refusal returns before the
    // simulator is built or any action runs.
    if (options.saveSimStateFile && !options.simulate) {
        return refuse("--save-sim-state writes the simulator's state: give --simulate as well.");
    }
    if (dataOnStandardOutput && options.json) {
        return refuse("The output - is standard output, where --json writes its document: give a file name.");
    }
    if (everyAdapter && (batch || readToStandardOutput || sfwToStandardOutput ||
                         (readCommandLine->parsed() && readCommandLine->count("--output") > 0))) {
        return refuse("--device all runs a command on several adapters at once: batch and files written by the "
                      "command (read -o) take one adapter each.");
    }
    if (options.verbose && options.quiet) return refuse("--quiet and -v contradict each other: give one.");

    // When a file takes stdout, log and data lines go to err, and out itself is kept for the file
    // as context.standardOutput.
    std::ostream& text = dataOnStandardOutput ? err : out;
    // A batch prints one line per servo; its log lines only with -v.
    const TerminalLog::Lines lines = options.json || options.quiet || (batch && !options.verbose)
                                         ? TerminalLog::Lines::quiet
                                         : TerminalLog::Lines::print;
    TerminalLog::Progress progress = TerminalLog::Progress::none;
    // A progress display appears only on an interactive stderr, as a plain one when the terminal
    // reports itself dumb; JSON and --quiet get none.
    if (!options.json && !options.quiet && environment.errorIsTerminal) {
        progress = environment.dumbTerminal ? TerminalLog::Progress::plain : TerminalLog::Progress::bar;
    }
    TerminalLog log(text, err, lines, progress, environment.now);
    // The document starts with the schema version and the command; commands add their data, and
    // the end of run adds ok, exitStatus, log and error.
    nlohmann::json document = {{"schemaVersion", kJsonSchemaVersion}, {"command", commandName}};
    std::optional<Simulation> simulation;
    // The simulation pointer stays null here and is set inside the try below, so a simulator that
    // cannot be built is reported through the same handlers as a failing command.
    CommandContext context{options, environment, text, err, log, document, nullptr, out};

    // Interrupts are caught only where a run may wait indefinitely, that is, for a batch or with
    // --wait; the environment may leave this hook empty.
    if ((batch || options.wait) && environment.catchInterrupts) environment.catchInterrupts();

    // The command, as run on one adapter.
    std::function<void(CommandContext&)> action;
    // Exactly one branch matches, because the parser admits one command and commandName is not
    // empty here; the lambdas that capture by reference rely on run's locals outliving the call
    // below.
    if (listCommandLine->parsed()) action = listCommand;
    else if (identifyCommandLine->parsed()) action = identifyCommand;
    else if (readCommandLine->parsed()) {
        const std::optional<std::filesystem::path> output =
            readCommandLine->count("--output") > 0 ? std::optional(readOutputFile) : std::nullopt;
        action = [output](CommandContext& on) { readCommand(on, output); };
    } else if (writeCommandLine->parsed()) {
        action = [&](CommandContext& on) { writeCommand(on, writeInputFile, force); };
    } else if (setCommandLine->parsed()) {
        action = [&](CommandContext& on) { setCommand(on, assignments); };
    } else if (defaultCommandLine->parsed()) action = defaultCommand;
    else if (showCommandLine->parsed()) {
        action = [&](CommandContext& on) { showCommand(on, showInputFile, familyPage(familyLetter)); };
    } else if (diffCommandLine->parsed()) {
        action = [&](CommandContext& on) { diffCommand(on, diffFirstFile, diffSecondFile, familyPage(familyLetter)); };
    } else if (flashCommandLine->parsed()) {
        action = [&](CommandContext& on) { flashCommand(on, flashInputFile, flashYes); };
    } else if (batch) {
        // The batch subcommands reuse the top-level variables. write sets only the file and leaves
        // kind as BatchJob initialises it, while set and flash each set the kind.
        BatchJob job;
        job.force = force;
        job.yes = flashYes;
        if (batchWriteCommandLine->parsed()) job.file = writeInputFile;
        if (batchSetCommandLine->parsed()) {
            job.kind = BatchJob::Kind::set;
            job.assignments = assignments;
        }
        if (batchFlashCommandLine->parsed()) {
            job.kind = BatchJob::Kind::flash;
            job.file = flashInputFile;
        }
        const std::optional<int> count =
            batchCommandLine->count("--count") > 0 ? std::optional(batchCount) : std::nullopt;
        // job and count are copied, so this action holds no references into run's frame.
        action = [job, count](CommandContext& on) { batchCommand(on, job, count); };
    } else if (decryptCommandLine->parsed()) {
        action = [&](CommandContext& on) { sfwDecryptCommand(on, sfwInputFile, sfwOutputFile); };
    } else if (encryptCommandLine->parsed()) {
        action = [&](CommandContext& on) { sfwEncryptCommand(on, sfwInputFile, sfwOutputFile); };
    } else if (udevRuleCommandLine->parsed()) {
        action = [&](CommandContext& on) { udevRuleCommand(on, udevRuleInstall); };
    }

    ExitStatus status = ExitStatus::success;
    std::string problem;
    try {
        if (options.simulate) {
            simulation.emplace(options.simulationStateFile, options.saveSimStateFile);
            context.simulation = &*simulation;
        }
        // list shows every adapter anyway.
        if (everyAdapter && !listCommandLine->parsed()) {
            runOnEveryAdapter(context, action);
        } else {
            action(context);
        }
        // A command that completed may still have set failure in the context, as diff does when
        // the files differ.
        status = context.status;
    } catch (const UsageError& error) {
        status = ExitStatus::usage;
        problem = error.what();
    } catch (const firmware::FirmwareError& error) {
        // A damaged or foreign firmware file, or a malformed key setting:
        // bad input, with the core's own text.
        status = ExitStatus::usage;
        problem = error.what();
    } catch (const std::exception& error) {
        // CommandFailure, and the core's other run-time errors (a file that
        // cannot be opened or written) with their own text.
        status = ExitStatus::failure;
        problem = error.what();
    }
    log.endProgress();
    if (!problem.empty()) err << problem << '\n' << std::flush;

    // Runs after the command even when it failed: the environment may inspect the simulated
    // adapter, and then the state is saved.
    if (simulation) {
        if (environment.inspectSimulator) environment.inspectSimulator(simulation->adapter());
        try {
            simulation->save();
        } catch (const std::exception& error) {
            err << error.what() << '\n' << std::flush;
            // A save error replaces neither an earlier problem nor a usage or failure status; it
            // only turns a success into failure.
            if (problem.empty()) problem = error.what();
            if (status == ExitStatus::success) status = ExitStatus::failure;
        }
    }
    if (options.json) {
        // ok follows the problem text, so exitStatus can be failure while ok is true when a
        // command set context.status itself.
        document["ok"] = problem.empty();
        document["exitStatus"] = static_cast<int>(status);
        document["log"] = log.lines();
        if (!problem.empty()) document["error"] = problem;
        // A batch writes JSON Lines: its summary is one line too.
        printDocument(out, document, batch);
    }
    return static_cast<int>(status);
}

}  // namespace ps::cli
