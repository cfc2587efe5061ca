/*
 * Checks that the simulator state reader rejects each malformed document with one exact message
 * naming the key path. Syntax errors and numbers out of range must be reported as invalid JSON.
 * Absent keys keep their defaults, and formatting a reparsed state gives the same text again. The
 * file functions use the same reader and writer and prefix errors with the file path.
 */
#include "sim/sim_state_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/demo_servo.h"

namespace ps::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string hexOf(const ServoBlock& block) {
    // Two lowercase hex digits per byte, high nibble first, e.g. 0xA7 gives "a7".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : block) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// name becomes the test's name; message must equal the whole error text.
struct MalformedCase {
    const char* name;
    std::string document;
    std::string message;
};

// Paths join keys with dots and list indexes with brackets, as in faults[1].nth. Byte fields take
// integers from 0 to 255 only, so 256, -1 and 3.5 all fail with the same message.
const MalformedCase kMalformedCases[] = {
    {"UnknownTopLevelKey", R"({"adaptor": {}})", "adaptor: unknown key"},
    {"UnknownNestedKey", R"({"servo": {"colour": "red"}})", "servo.colour: unknown key"},
    {"SectionNotAnObject", R"({"servo": []})", "servo: expected an object"},
    {"BlockTooShort", R"({"servo": {"block": "00ff"}})", "servo.block: expected 190 hexadecimal digits"},
    {"BlockNotHex", R"({"servo": {"factoryBlock": ")" + std::string(188, '0') + R"(zz"}})",
     "servo.factoryBlock: expected 190 hexadecimal digits"},
    {"ByteOutOfRange", R"({"adapter": {"configByte": 256}})", "adapter.configByte: expected an integer from 0 to 255"},
    {"ByteNegative", R"({"servo": {"familyByte": -1}})", "servo.familyByte: expected an integer from 0 to 255"},
    {"ByteAsFraction", R"({"servo": {"familyByte": 3.5}})", "servo.familyByte: expected an integer from 0 to 255"},
    {"FlagAsNumber", R"({"adapter": {"present": 1}})", "adapter.present: expected true or false"},
    {"NameAsNumber", R"({"adapter": {"productName": 7}})", "adapter.productName: expected a text"},
    {"VersionBytesTooFew", R"({"servo": {"versionBytes": [1, 14]}})",
     "servo.versionBytes: expected 3 integers from 0 to 255"},
    {"VersionBytesOutOfRange", R"({"servo": {"versionBytes": [1, 14, 256]}})",
     "servo.versionBytes: expected 3 integers from 0 to 255"},
    {"FaultKindUnknown", R"({"faults": [{"command": 205, "kind": "explode"}]})",
     "faults[0].kind: expected one of noReply, ack0, error, unplug, wrongReply"},
    {"FaultWithoutCommand", R"({"faults": [{"kind": "ack0"}]})", "faults[0].command: missing"},
    {"FaultNthZero", R"({"faults": [{"command": 90, "nth": 2, "kind": "ack0"}, {"command": 90, "nth": 0, "kind": "ack0"}]})",
     "faults[1].nth: expected an integer from 1 to 2147483647"},
    {"FaultsNotAList", R"({"faults": {"command": 90}})", "faults: expected a list"},
    {"LatencyNegative", R"({"latencyMs": -5})", "latencyMs: expected an integer from 0 to 10000"},
    {"BootVersionTooLong", R"({"bootloader": {"version": "V1.30"}})", "bootloader.version: expected 4 characters"},
    {"RecordDataOdd", R"({"firmware": {"records": [{"data": "abc"}]}})",
     "firmware.records[0].data: expected pairs of hexadecimal digits"},
    {"NotAnObject", R"([1, 2])", "simulator state: expected a JSON object"},
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsRejectedNamingTheKey) {
    // Accepting the document is itself a failure. Otherwise the caught text is compared whole, not
    // as a substring.
    try {
        parseSimState(GetParam().document);
        FAIL() << "accepted: " << GetParam().document;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, Malformed, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimStateJson, SyntaxErrorSaysTheDocumentIsNotJson) {
    // A syntax error, and a number no type can hold (the parser's own
    // out-of-range error must not escape as something else).
    for (const char* text : {R"({"adapter": {"present": true,}})", R"({"latencyMs": 1e999999})"}) {
        // Both cases must raise runtime_error with the same prefix, so a caller sees one kind of
        // failure for any unreadable document.
        try {
            parseSimState(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), StartsWith("simulator state is not valid JSON: ")) << text;
        }
    }
}

TEST(SimStateJson, MissingKeysKeepTheDemonstrationDevice) {
    // Only two keys are given, one of them set to 0; everything else keeps its default.
    const SimState state = parseSimState(R"({"servo": {"familyByte": 4}, "adapter": {"configByte": 0}})");
    EXPECT_EQ(state.servo.familyByte, 4);
    EXPECT_EQ(state.adapter.configByte, 0);
    EXPECT_TRUE(state.adapter.present);
    EXPECT_EQ(state.adapter.productName, "USB Servo Adapter V1.3");
    EXPECT_THAT(state.servo.versionBytes, ElementsAre(1, 14, 5));
    EXPECT_EQ(state.servo.block, demoServoBlock());
    EXPECT_EQ(state.bootloader.version, "V1.3");
    EXPECT_TRUE(state.faults.empty());
}

TEST(SimStateJson, EveryKeyIsReadAndWrittenBack) {
    ServoBlock block{};
    // Bytes are i*7 truncated to eight bits, e.g. index 40 gives 280 - 256 = 24.
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 7);
    }
    // Every section is set at once. The second fault has no nth, and the record data mixes letter
    // cases.
    const std::string document = R"({
      "adapter": {"present": false, "productName": "USB Servo Adapter V1.2", "configByte": 7},
      "servo": {"present": false, "familyByte": 2, "versionBytes": [9, 14, 255],
                "block": ")" + hexOf(block) + R"(", "factoryBlock": ")" + hexOf(block) + R"("},
      "bootloader": {"version": "V0.2", "model": [11, 2]},
      "faults": [{"command": 205, "nth": 2, "kind": "noReply"}, {"command": 130, "kind": "wrongReply"}],
      "latencyMs": 12,
      "firmware": {"complete": false, "erased": [[1, 2]], "records": [{"address": 256, "type": 0, "data": "0A0b"}], "closed": 3}
    })";

    const SimState state = parseSimState(document);

    EXPECT_FALSE(state.adapter.present);
    EXPECT_EQ(state.adapter.productName, "USB Servo Adapter V1.2");
    EXPECT_EQ(state.adapter.configByte, 7);
    EXPECT_FALSE(state.servo.present);
    EXPECT_EQ(state.servo.familyByte, 2);
    EXPECT_THAT(state.servo.versionBytes, ElementsAre(9, 14, 255));
    EXPECT_EQ(state.servo.block, block);
    EXPECT_EQ(state.servo.factoryBlock, block);
    EXPECT_EQ(state.bootloader.version, "V0.2");
    EXPECT_THAT(state.bootloader.model, ElementsAre(11, 2));
    // The fault given without nth is read with nth 1.
    EXPECT_THAT(state.faults, ElementsAre(Fault{205, 2, FaultKind::NoReply}, Fault{130, 1, FaultKind::WrongReply}));
    EXPECT_EQ(state.latencyMs, 12);
    EXPECT_FALSE(state.firmware.complete);
    EXPECT_THAT(state.firmware.erased, ElementsAre(ElementsAre(1, 2)));
    EXPECT_THAT(state.firmware.records, ElementsAre(FirmwareRecord{256, 0, {0x0A, 0x0B}}));
    EXPECT_EQ(state.firmware.closed, 3);

    const SimState again = parseSimState(formatSimState(state));
    // Formatting the reparsed state gives the same text, so writing and reading agree on every
    // key.
    EXPECT_EQ(formatSimState(again), formatSimState(state));
    EXPECT_EQ(again.servo.block, block);
    EXPECT_EQ(again.faults, state.faults);
    EXPECT_EQ(again.firmware, state.firmware);
    // Hex record data is written in upper case, although it was read as "0A0b".
    EXPECT_THAT(formatSimState(state), HasSubstr(R"("data": "0A0B")"));
}

TEST(SimStateJson, FilesAreSavedAndLoadedAndErrorsNameTheFile) {
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "ps_sim_state_json_test";
    // The directory is removed first so no file from an earlier run is read.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::filesystem::path path = directory / "state.json";

    SimState state;
    state.adapter.configByte = 0;
    state.firmware.closed = 1;
    saveSimStateFile(state, path);
    const SimState loaded = loadSimStateFile(path);
    EXPECT_EQ(loaded.adapter.configByte, 0);
    EXPECT_EQ(loaded.firmware.closed, 1);

    // Overwrites the saved file with a document whose block is too short.
    std::ofstream(path) << R"({"servo": {"block": "00"}})";
    try {
        loadSimStateFile(path);
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        // File errors are the path, a colon and a space, then the reader's own message.
        EXPECT_EQ(std::string(error.what()), path.string() + ": servo.block: expected 190 hexadecimal digits");
    }

    // A missing file and a target in a directory that does not exist both raise runtime_error.
    EXPECT_THROW(loadSimStateFile(directory / "missing.json"), std::runtime_error);
    EXPECT_THROW(saveSimStateFile(state, directory / "no" / "such" / "dir.json"), std::runtime_error);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace ps::sim
