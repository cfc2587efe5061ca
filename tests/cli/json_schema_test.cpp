// Every command's --json output against docs/cli-schema.json: the documented
// schema is what the program prints, for successes, failures, batch lines,
// --device all and usage errors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "schema_check.h"
#include "sim/demo_servo.h"
#include "sim/sim_setup.h"

namespace ps::cli::testing {
namespace {

using ::testing::IsEmpty;

// Reads the schema from the source tree; nlohmann::json::parse throws on a missing or invalid
// file, so every test in the fixture then fails.
SchemaCheck loadSchema() {
    std::ifstream file(std::string(PS_SOURCE_DIR) + "/docs/cli-schema.json");
    return SchemaCheck(nlohmann::json::parse(file));
}

class JsonSchemaTest : public CliTest {
protected:
    // Every line of the output is one document that must conform.
    void expectConforming(const CliResult& result, const std::string& what, std::size_t documents = 1) {
        const std::vector<std::string> lines = result.outLines();
        std::string text;
        std::vector<nlohmann::json> parsed;
        // A single document is parsed from all of stdout, so it may span several lines; otherwise
        // each line must parse on its own.
        if (documents == 1) {
            parsed.push_back(nlohmann::json::parse(result.out));
        } else {
            for (const std::string& line : lines) parsed.push_back(nlohmann::json::parse(line));
        }
        // Fails if the command printed more or fewer documents than expected.
        EXPECT_EQ(parsed.size(), documents) << what << "\n" << result.out;
        for (const nlohmann::json& document : parsed) {
            EXPECT_THAT(schema_.problems(document), IsEmpty()) << what << "\n" << document.dump(2);
        }
    }

    // Loaded again for each test, since gtest builds a new fixture per test.
    SchemaCheck schema_ = loadSchema();
};

TEST_F(JsonSchemaTest, TheCheckerFindsWhatDoesNotConform) {
    const CliResult result = runOn(sim::SimState{}, {"--json", "read"});
    nlohmann::json document = nlohmann::json::parse(result.out);
    // The unchanged document must conform, so each problem found below comes from its one change.
    EXPECT_THAT(schema_.problems(document), IsEmpty());
    // Each entry changes one field to a wrong type or value; "settings-key" instead adds an
    // unlisted key inside "settings".
    for (const auto& [key, value] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"settings-key", 1}, {"schemaVersion", 2}, {"block", "00"}, {"exitStatus", 3}, {"family", "D"}}) {
        // Each change starts from a fresh copy so the breakages do not add up.
        nlohmann::json broken = document;
        if (key == "settings-key") {
            broken["settings"]["lost-signal"] = "keep";
        } else {
            broken[key] = value;
        }
        EXPECT_THAT(schema_.problems(broken), Not(IsEmpty())) << key;
    }
}

TEST_F(JsonSchemaTest, EveryCommandsOutputConforms) {
    const std::string svo = writeBlock("a.svo", sim::demoServoBlock());
    params::ParamBlock other = sim::demoFactoryBlock();
    // Changing angle makes b.svo a distinct file for write and diff.
    other[params::field::angle] = 99;
    const std::string otherSvo = writeBlock("b.svo", other);
    const std::string sfw = writeFirmware("demo.sfw", demoFirmwareText());
    sim::SimState familyB;
    familyB.servo.familyByte = 4;
    sim::SimState failingWrite;
    // Adds a CorruptWrite fault so the same write also runs against a faulty servo.
    failingWrite.faults.push_back({203, 1, sim::FaultKind::CorruptWrite});
    sim::SimState familyC;
    familyC.servo.familyByte = 2;

    // Failures are covered as well as successes: an unknown setting, a three-byte file, a missing
    // firmware file and --device all.
    const std::vector<std::pair<sim::SimState, std::vector<std::string>>> onServo{
        {sim::SimState{}, {"list"}},
        {sim::SimState{}, {"identify"}},
        {familyC, {"identify"}},
        {sim::SimState{}, {"read", "-o", path("out.svo")}},
        {familyB, {"read"}},
        {familyC, {"read"}},
        {sim::SimState{}, {"write", otherSvo}},
        {failingWrite, {"write", otherSvo}},
        {sim::SimState{}, {"write", writeFile("short.svo", "abc")}},
        {sim::SimState{}, {"set", "angle=90", "overload=on", "level1-pwm=50"}},
        {familyB, {"set", "pwm=200", "proptl=1.5"}},
        {sim::SimState{}, {"set", "frobnicate=1"}},
        {sim::SimState{}, {"default"}},
        {sim::SimState{}, {"flash", sfw}},
        {sim::SimState{}, {"flash", path("missing.sfw")}},
        {sim::SimState{}, {"--device", "all", "write", otherSvo}},
        {sim::SimState{}, {"--device", "all", "read"}},
    };
    for (const auto& [state, command] : onServo) {
        std::vector<std::string> arguments{"--json"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        // The label in a failure message is the command's first word.
        expectConforming(runOn(state, arguments), command.front());
    }
    // These run with no simulator state; the last three are usage errors, the last of them with no
    // command at all.
    const std::vector<std::vector<std::string>> onFiles{
        {"show", svo},
        {"show", "--family", "B", svo},
        {"diff", svo, otherSvo},
        {"diff", svo, svo},
        {"sfw", "decrypt", sfw, path("plain.txt")},
        {"sfw", "encrypt", path("plain.txt"), path("again.sfw")},
        {"frobnicate"},
        {"read", "--fast"},
        {},
    };
    for (const auto& command : onFiles) {
        std::vector<std::string> arguments{"--json"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        expectConforming(run(arguments), command.empty() ? "no command" : command.front());
    }
}

TEST_F(JsonSchemaTest, BatchLinesConform) {
    sim::SimState state;
    // The batch starts with no servo attached.
    state.servo.present = false;
    state.faults.push_back({203, 3, sim::FaultKind::Ack0});
    sim::ServoState gone;
    gone.present = false;
    // Two rounds of appending an entry with a default servo and one with a removed servo, so two
    // servos come and go.
    for (int servo = 0; servo < 2; ++servo) {
        state.script.push_back({40, sim::ServoState{}, std::nullopt});
        state.script.push_back({80, gone, std::nullopt});
    }
    for (const std::vector<std::string>& job :
         {std::vector<std::string>{"write", writeBlock("a.svo", sim::demoFactoryBlock())},
          std::vector<std::string>{"set", "angle=80"}}) {
        std::vector<std::string> arguments{"--json", "batch"};
        arguments.insert(arguments.end(), job.begin(), job.end());
        // Each batch run must print three JSON lines, each checked on its own.
        expectConforming(runOn(state, arguments), "batch " + job.front(), 3);
    }
}

}  // namespace
}  // namespace ps::cli::testing
