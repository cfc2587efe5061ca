#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/cli_error.h"
#include "cli/command_context.h"
#include "common/version.h"
#include "cli/field_assignment.h"
#include "cli/file_commands.h"
#include "cli/servo_commands.h"
#include "cli/simulation.h"
#include "cli/terminal_log.h"
#include "firmware/firmware_error.h"

namespace ps::cli {

namespace {

constexpr const char* kProgram = "program-software-cli";

// The deepest subcommand given, as typed ("sfw decrypt"), or empty.
std::string commandPath(const CLI::App& app) {
    std::string path;
    const CLI::App* level = &app;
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
        if (const std::size_t braces = name.find("{}"); braces != std::string::npos) {
            name.replace(braces, 2, "[=STATE.json]");
        }
        return name;
    }
};

std::string helpHint(const std::string& command) {
    return std::string("See '") + kProgram + (command.empty() ? "" : " " + command) + " --help'.";
}

params::EditorPage familyPage(const std::string& letter) {
    return letter == "B" || letter == "b" ? params::EditorPage::FamilyB : params::EditorPage::FamilyA;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        const Environment& environment) {
    GlobalOptions options;
    CLI::App app{"Configures programmable RC servos through the USB programming adapter: every operation of the "
                 "Program Software window, from a terminal or a script.",
                 kProgram};
    // On Windows, CLI11 would take "/dir/x.svo" for an option "/dir".
    app.allow_windows_style_options(false);
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string(kProgram) + " " + ps::kVersion);
    app.require_subcommand(0, 1);

    std::string simulationStateFile;
    app.add_flag("--simulate{}", simulationStateFile,
                 "Run on the simulated adapter: the demo servo, or the state in STATE.json given as "
                 "--simulate=STATE.json");
    std::string saveSimStateFile;
    app.add_option("--save-sim-state", saveSimStateFile,
                   "Write the simulator's state (JSON) to FILE when the command ends, also when it failed")
        ->type_name("FILE");
    std::string devicePath;
    app.add_option("--device", devicePath, "The adapter to use when several are attached (default: the first)")
        ->type_name("PATH");
    app.add_flag("--json", options.json, "Machine-readable output: one JSON document per command");

    const auto command = [&app](const char* name, const char* description) {
        CLI::App* subcommand = app.add_subcommand(name, description);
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
        command("write", "OPEN FILE.svo, then WRITE: the file's settings into the servo's own block");
    std::string writeFile;
    writeCommandLine->add_option("file", writeFile, "The configuration file")->required()->type_name("FILE.svo");

    CLI::App* setCommandLine =
        command("set", "READ, change settings as in the editor (in the order given), WRITE");
    std::vector<std::string> assignments;
    setCommandLine->add_option("assignments", assignments, "The settings to change")
        ->required()
        ->type_name("FIELD=VALUE");
    setCommandLine->footer("Fields (FamilyA unless marked):\n" + fieldHelp() +
                           "Switching narrow-band or sanwa-ssr rescales the angle as the editor does; the levels "
                           "can be set only while overload is on.");

    CLI::App* defaultCommandLine =
        command("default", "DEFAULT: restore the factory settings (FamilyA servos produced from May 2020 on)");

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

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::Success& success) {
        return app.exit(success, out, err);  // --help, --version
    } catch (const CLI::ExtrasError& error) {
        const std::string path = commandPath(app);
        std::string word;
        for (const std::string& argument : app.remaining()) {
            if (!argument.starts_with("-")) {
                word = argument;
                break;
            }
        }
        if (path.empty() && !word.empty()) {
            err << "'" << word << "' is not a " << kProgram << " command.";
        } else {
            err << error.what();
        }
        if (word.ends_with(".json")) err << " A simulator state is given as --simulate=" << word << ".";
        err << '\n' << helpHint(path) << '\n';
        return static_cast<int>(ExitStatus::usage);
    } catch (const CLI::ParseError& error) {
        err << error.what() << '\n' << helpHint(commandPath(app)) << '\n';
        return static_cast<int>(ExitStatus::usage);
    }

    const std::string commandName = commandPath(app);
    if (commandName.empty()) {
        err << "A command is required: list, identify, read, write, set, default, show, diff, flash or sfw. "
            << helpHint("") << '\n';
        return static_cast<int>(ExitStatus::usage);
    }
    options.simulate = app.count("--simulate") > 0;
    if (options.simulate && !simulationStateFile.empty()) options.simulationStateFile = simulationStateFile;
    if (app.count("--save-sim-state") > 0) options.saveSimStateFile = saveSimStateFile;
    if (app.count("--device") > 0) options.devicePath = devicePath;
    if (options.saveSimStateFile && !options.simulate) {
        err << "--save-sim-state writes the simulator's state: give --simulate as well. " << helpHint("") << '\n';
        return static_cast<int>(ExitStatus::usage);
    }

    const TerminalLog::Mode mode = options.json                 ? TerminalLog::Mode::quiet
                                   : environment.outputIsTerminal ? TerminalLog::Mode::terminal
                                                                  : TerminalLog::Mode::lines;
    TerminalLog log(out, mode, environment.now);
    nlohmann::json document = {{"command", commandName}};
    std::optional<Simulation> simulation;
    CommandContext context{options, environment, out, err, log, document, nullptr};

    ExitStatus status = ExitStatus::success;
    std::string problem;
    try {
        if (options.simulate) {
            std::optional<std::filesystem::path> saveFile;
            if (options.saveSimStateFile) saveFile = *options.saveSimStateFile;
            std::optional<std::filesystem::path> stateFile;
            if (options.simulationStateFile) stateFile = *options.simulationStateFile;
            simulation.emplace(stateFile, saveFile);
            context.simulation = &*simulation;
        }
        if (listCommandLine->parsed()) listCommand(context);
        else if (identifyCommandLine->parsed()) identifyCommand(context);
        else if (readCommandLine->parsed())
            readCommand(context, readCommandLine->count("--output") > 0 ? std::optional(readOutput) : std::nullopt);
        else if (writeCommandLine->parsed()) writeCommand(context, writeFile);
        else if (setCommandLine->parsed()) setCommand(context, assignments);
        else if (defaultCommandLine->parsed()) defaultCommand(context);
        else if (showCommandLine->parsed()) showCommand(context, showFile, familyPage(familyLetter));
        else if (diffCommandLine->parsed()) diffCommand(context, diffFirst, diffSecond, familyPage(familyLetter));
        else if (flashCommandLine->parsed()) flashCommand(context, flashFile, flashYes);
        else if (decryptCommandLine->parsed()) sfwDecryptCommand(context, sfwInput, sfwOutput);
        else if (encryptCommandLine->parsed()) sfwEncryptCommand(context, sfwInput, sfwOutput);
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

    if (simulation) {
        if (environment.inspectSimulator) environment.inspectSimulator(simulation->adapter());
        try {
            simulation->save();
        } catch (const std::exception& error) {
            err << error.what() << '\n' << std::flush;
            if (problem.empty()) problem = error.what();
            if (status == ExitStatus::success) status = ExitStatus::failure;
        }
    }
    if (options.json) {
        document["ok"] = status == ExitStatus::success;
        document["log"] = log.lines();
        if (!problem.empty()) document["error"] = problem;
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
    }
    return static_cast<int>(status);
}

}  // namespace ps::cli
