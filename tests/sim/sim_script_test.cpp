// The simulator's additions for the command line's workshop use: the
// corruptWrite fault, a servo's comings and goings over time (script and
// scriptResults) and states of several adapters, read and written back in
// the form they came in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "exchange_helpers.h"
#include "sim/demo_servo.h"
#include "sim/sim_controller.h"
#include "sim/sim_setup.h"
#include "sim/sim_state_json.h"
#include "sim/simulated_adapter.h"

namespace ps::sim {
namespace {

using test::blockRequest;
using test::roundTrip;
using ::testing::HasSubstr;

constexpr std::uint8_t kWrite = 203;

TEST(SimScript, CorruptWriteAcknowledgesButStoresTheFirstPayloadByteOneHigher) {
    SimState state;
    // The fault fires on the second write only, so the first write below is stored as sent.
    state.faults = {{kWrite, 2, FaultKind::CorruptWrite}};
    SimulatedAdapter adapter(state);
    const auto first = roundTrip(adapter, blockRequest(kWrite, 0, 2, {0x10, 0x20}));
    ASSERT_TRUE(first);
    EXPECT_EQ(adapter.state().servo.block[0], 0x10);
    const auto second = roundTrip(adapter, blockRequest(kWrite, 4, 2, {0xFF, 0x30}));
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[1], 1) << "acknowledged";
    EXPECT_EQ(adapter.state().servo.block[4], 0x00) << "0xFF plus one wraps";
    EXPECT_EQ(adapter.state().servo.block[5], 0x30);
}

// Marks a servo by its first block byte so the test can tell which one the script put in place.
ServoState namedServo(char mark) {
    ServoState servo;
    servo.block[0] = static_cast<std::uint8_t>(mark);
    return servo;
}

TEST(SimScript, StepsReplaceTheServoInTimeAndTheirResultsAreKept) {
    SimState state;
    ServoState gone;
    gone.present = false;
    // Each step has a delay in milliseconds, an optional servo that replaces the current one, and
    // an optional adapter presence. The two steps after the 40 ms one have delay 0, so all three
    // fall due together, and C waits 5 s more.
    state.script = {{0, namedServo('A'), std::nullopt},
                    {40, gone, std::nullopt},
                    {0, namedServo('B'), std::nullopt},
                    {0, std::nullopt, false},
                    {5000, namedServo('C'), true}};
    SimulatedAdapter adapter(state);
    // The first step is due at once.
    ASSERT_TRUE(roundTrip(adapter, blockRequest(kWrite, 1, 1, {0x77})));
    EXPECT_EQ(adapter.state().servo.block[0], 'A');
    EXPECT_EQ(adapter.state().servo.block[1], 0x77);

    // sleep_until may return a little early on some platforms (seen under wine).
    const auto due = *adapter.nextScriptStepAt();
    while (decltype(due)::clock::now() < due) std::this_thread::sleep_until(due);
    // Applies every step that is due by now, in order.
    adapter.advanceScript();
    // A removed, B plugged in and the adapter unplugged, all in one go.
    EXPECT_FALSE(adapter.present());
    EXPECT_EQ(adapter.state().servo.block[0], 'B');
    ASSERT_EQ(adapter.state().script.size(), 1u) << "C waits its 5 s";

    // scriptResults keeps a copy of each servo the script had present: A with the write that
    // reached it, and B. The step that removed the servo adds no result.
    const SimState saved = adapter.finalState();
    ASSERT_EQ(saved.scriptResults.size(), 2u) << "A and B were present; the removal step is no servo";
    EXPECT_EQ(saved.scriptResults[0].block[1], 0x77);
    EXPECT_EQ(saved.scriptResults[1].block[0], 'B');

    // Written and read back: the rest of the script and the results.
    const SimState again = parseSimState(formatSimState(saved));
    EXPECT_EQ(again.script, saved.script);
    EXPECT_EQ(again.scriptResults, saved.scriptResults);
}

TEST(SimScript, ScriptErrorsNameTheirStep) {
    // Each malformed setup must throw runtime_error whose text contains the path of the offending
    // key, list indexes included, as in script[0] or adapters[1].
    for (const auto& [document, message] : std::vector<std::pair<std::string, std::string>>{
             {R"({"script": [{"afterMs": -1}]})", "script[0].afterMs: expected an integer"},
             {R"({"script": [{"afterMs": 1, "servo": {"block": "00"}}]})", "script[0].servo.block: expected 190"},
             {R"({"script": [{"later": 1}]})", "script[0].later: unknown key"},
             {R"({"adapters": [{}, {"servo": {"colour": 1}}]})", "adapters[1].servo.colour: unknown key"},
             {R"({"adapters": []})", "adapters: expected a list of 1 to 64"},
             {R"({"adapters": [{}], "servo": {}})", "servo: unknown key beside \"adapters\""}}) {
        try {
            parseSimSetup(document);
            // Reached only when the parse accepted the document.
            ADD_FAILURE() << document;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(message)) << document;
        }
    }
}

TEST(SimSetup, KeepsTheFormItWasReadIn) {
    // A document without "adapters" is read as one adapter and written back as a plain state, not
    // wrapped in a list.
    const SimSetup single = parseSimSetup(R"({"latencyMs": 3})");
    EXPECT_FALSE(single.several);
    ASSERT_EQ(single.adapters.size(), 1u);
    EXPECT_EQ(formatSimSetup(single), formatSimState(single.adapters[0]));

    const SimSetup several = parseSimSetup(R"({"adapters": [{"latencyMs": 1}, {"servo": {"present": false}}]})");
    ASSERT_TRUE(several.several);
    ASSERT_EQ(several.adapters.size(), 2u);
    EXPECT_FALSE(several.adapters[1].servo.present);
    // The several-adapter form is written back as an object holding only "adapters", each entry
    // formatted like a single state.
    const nlohmann::json written = nlohmann::json::parse(formatSimSetup(several));
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written["adapters"].size(), 2u);
    EXPECT_EQ(written["adapters"][0], nlohmann::json::parse(formatSimState(several.adapters[0])));
    const SimSetup again = parseSimSetup(written.dump());
    EXPECT_TRUE(again.several);
    EXPECT_EQ(again.adapters[0].latencyMs, 1);
}

TEST(SimSetup, EachAdapterIsListedUnderItsOwnPath) {
    SimulatedAdapter first;
    SimulatedAdapter second;
    // Each adapter is given with its path prefix. Numbered prefixes carry the index plus one, so
    // index 0 shows as adapter1.
    SimController controller({{&first, simAdapterPathPrefix(0, true)}, {&second, simAdapterPathPrefix(1, true)}});
    controller.refresh();
    const std::vector<link::DeviceInfo> devices = controller.attachedDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].path, "sim:adapter1#1");
    EXPECT_EQ(devices[1].path, "sim:adapter2#1");
    EXPECT_EQ(simAdapterPathPrefix(0, false), "sim:adapter#");
}

}  // namespace
}  // namespace ps::sim
