/*
 * Turns the simulator state's JSON text into a SimState and back. parseSimState parses the whole
 * text with nlohmann::json, checks that the top level is an object with only known keys, then
 * hands each section present to a reader that overwrites just the fields it finds, so the
 * default-constructed state supplies everything left out. Every reader is given the key path of
 * the value it reads and reports problems through reject, so each error message begins with that
 * path. formatSimState builds an ordered_json in a fixed key order, and the load and save
 * functions wrap file access and put the file's name in front of errors.
 */
#include "sim/sim_state_json.h"

#include <nlohmann/json.hpp>

#include "common/hex_text.h"
#include "common/path_text.h"
#include "common/user_file.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ps::sim {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// One table serves both directions: readFaultKind maps names to kinds and builds its error text
// from the entries in this order, and faultKindName maps kinds back to names when writing.
constexpr std::pair<FaultKind, std::string_view> kFaultKindNames[] = {
    {FaultKind::NoReply, "noReply"},
    {FaultKind::Ack0, "ack0"},
    {FaultKind::Error, "error"},
    {FaultKind::Unplug, "unplug"},
    {FaultKind::WrongReply, "wrongReply"},
    {FaultKind::CorruptWrite, "corruptWrite"},
};

// Every validation error goes through here, giving messages of the form "servo.block: expected
// ...".
[[noreturn]] void reject(const std::string& path, const std::string& problem) {
    throw std::runtime_error(path + ": " + problem);
}

// At the top level the path is empty, so a key there gets no leading dot ("latencyMs"), while
// under "servo" the key becomes "servo.block".
std::string child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// List elements get index paths such as "faults[2]", to which child then adds keys.
std::string element(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Rejects a non-object and any key not in `keys`, reporting the unknown key's own path, e.g.
// "adapter.colour: unknown key". It returns the value so a caller can check and bind it in one
// step.
const Json& expectObject(const Json& value, const std::string& path, std::initializer_list<std::string_view> keys) {
    if (!value.is_object()) {
        reject(path, "expected an object");
    }
    for (const auto& item : value.items()) {
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
            reject(child(path, item.key()), "unknown key");
        }
    }
    return value;
}

const Json& expectArray(const Json& value, const std::string& path) {
    if (!value.is_array()) {
        reject(path, "expected a list");
    }
    return value;
}

// Bounds are inclusive. A value that is not an integer, such as a floating-point number or a text,
// fails with the same message as an out-of-range one.
std::int64_t readInteger(const Json& value, const std::string& path, std::int64_t min, std::int64_t max) {
    const std::string expected = "expected an integer from " + std::to_string(min) + " to " + std::to_string(max);
    if (value.is_number_unsigned()) {
        // nlohmann keeps every non-negative literal as unsigned: both bounds apply here too.
        const auto number = value.get<std::uint64_t>();
        // The unsigned comparison against max comes first, so a value above INT64_MAX is rejected
        // before the signed cast. The min test only matters when min is positive: with min 1, the
        // literal 0 passes the first test and fails the second.
        if (number > static_cast<std::uint64_t>(max) || static_cast<std::int64_t>(number) < min) {
            reject(path, expected);
        }
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_number_integer()) {
        reject(path, expected);
    }
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) {
        reject(path, expected);
    }
    return number;
}

std::uint8_t readByte(const Json& value, const std::string& path) {
    // The cast cannot lose anything, because the range check limits the value to 0..255.
    return static_cast<std::uint8_t>(readInteger(value, path, 0, 255));
}

bool readBool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) {
        reject(path, "expected true or false");
    }
    return value.get<bool>();
}

std::string readText(const Json& value, const std::string& path) {
    if (!value.is_string()) {
        reject(path, "expected a text");
    }
    return value.get<std::string>();
}

// Reads a JSON list of exactly N bytes into a fixed array. A wrong length, a non-integer item or
// an item outside 0..255 all give the same message, naming the whole list rather than the item's
// index.
template <std::size_t N>
std::array<std::uint8_t, N> readByteList(const Json& value, const std::string& path) {
    const std::string expected = "expected " + std::to_string(N) + " integers from 0 to 255";
    if (!value.is_array() || value.size() != N) {
        reject(path, expected);
    }
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const Json& item = value[i];
        if (!item.is_number_integer()) {
            reject(path, expected);
        }
        // The check depends on how nlohmann stored the number. Unsigned items only need an upper
        // bound, while signed ones, which are negative literals, need both bounds. A signed value
        // that passes converts to the same number as uint64 below.
        const bool fits = item.is_number_unsigned() ? item.get<std::uint64_t>() <= 255
                                                    : item.get<std::int64_t>() >= 0 && item.get<std::int64_t>() <= 255;
        if (!fits) {
            reject(path, expected);
        }
        bytes[i] = static_cast<std::uint8_t>(item.get<std::uint64_t>());
    }
    return bytes;
}

ServoBlock readBlock(const Json& value, const std::string& path) {
    // The text must hold exactly twice kServoBlockSize hex digits. An empty optional from
    // hex::decode (undecodable text) and a wrong byte count get the same message.
    const std::string expected = "expected " + std::to_string(kServoBlockSize * 2) + " hexadecimal digits";
    if (!value.is_string()) {
        reject(path, expected);
    }
    const auto bytes = hex::decode(value.get<std::string>());
    if (!bytes || bytes->size() != kServoBlockSize) {
        reject(path, expected);
    }
    ServoBlock block{};
    std::copy(bytes->begin(), bytes->end(), block.begin());
    return block;
}

FaultKind readFaultKind(const Json& value, const std::string& path) {
    // The message lists every accepted name in table order, with a space before the first and
    // commas before the rest: "expected one of noReply, ack0, ...".
    std::string expected = "expected one of";
    for (const auto& [kind, name] : kFaultKindNames) {
        expected += std::string(kind == kFaultKindNames[0].first ? " " : ", ") + std::string(name);
    }
    if (!value.is_string()) {
        reject(path, expected);
    }
    const std::string name = value.get<std::string>();
    for (const auto& [kind, kindName] : kFaultKindNames) {
        if (name == kindName) {
            return kind;
        }
    }
    // reject never returns, so control cannot fall off the end of this function.
    reject(path, expected);
}

// A kind the table lacks is written as "noReply", so writing never fails on a kind.
std::string_view faultKindName(FaultKind kind) {
    for (const auto& [candidate, name] : kFaultKindNames) {
        if (candidate == kind) {
            return name;
        }
    }
    return "noReply";
}

// Only the keys present overwrite the demonstration values already held in `adapter`.
void readAdapter(const Json& value, AdapterState& adapter) {
    const std::string path = "adapter";
    expectObject(value, path, {"present", "productName", "configByte", "accessDenied"});
    if (value.contains("present")) {
        adapter.present = readBool(value["present"], child(path, "present"));
    }
    if (value.contains("productName")) {
        adapter.productName = readText(value["productName"], child(path, "productName"));
    }
    if (value.contains("configByte")) {
        adapter.configByte = readByte(value["configByte"], child(path, "configByte"));
    }
    if (value.contains("accessDenied")) {
        adapter.accessDenied = readBool(value["accessDenied"], child(path, "accessDenied"));
    }
}

// Also used for script steps and script results. Its paths always start with "servo", and
// readUnder adds the outer path when the servo is nested.
void readServo(const Json& value, ServoState& servo) {
    const std::string path = "servo";
    expectObject(value, path, {"present", "familyByte", "versionBytes", "block", "factoryBlock"});
    if (value.contains("present")) {
        servo.present = readBool(value["present"], child(path, "present"));
    }
    if (value.contains("familyByte")) {
        servo.familyByte = readByte(value["familyByte"], child(path, "familyByte"));
    }
    if (value.contains("versionBytes")) {
        servo.versionBytes = readByteList<3>(value["versionBytes"], child(path, "versionBytes"));
    }
    if (value.contains("block")) {
        servo.block = readBlock(value["block"], child(path, "block"));
    }
    if (value.contains("factoryBlock")) {
        servo.factoryBlock = readBlock(value["factoryBlock"], child(path, "factoryBlock"));
    }
}

void readBootloader(const Json& value, BootloaderState& loader) {
    const std::string path = "bootloader";
    expectObject(value, path, {"version", "model"});
    if (value.contains("version")) {
        const std::string version = readText(value["version"], child(path, "version"));
        // The version must be exactly four bytes, each below 0x80. A multi-byte UTF-8 character
        // therefore fails the ASCII test rather than being counted as one character.
        const bool ascii = std::all_of(version.begin(), version.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (version.size() != 4 || !ascii) {
            reject(child(path, "version"), "expected 4 characters");
        }
        loader.version = version;
    }
    if (value.contains("model")) {
        loader.model = readByteList<2>(value["model"], child(path, "model"));
    }
}

// Unlike the other sections, a fault has required keys, and the whole list replaces the default
// list. A failing fault's index appears in the path, e.g. "faults[0].kind: missing". Duplicate
// command and nth pairs are kept as they are, and the simulator acts on the first one that
// matches.
std::vector<Fault> readFaults(const Json& value) {
    const std::string path = "faults";
    expectArray(value, path);
    std::vector<Fault> faults;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string itemPath = element(path, i);
        const Json& item = expectObject(value[i], itemPath, {"command", "nth", "kind"});
        for (const char* required : {"command", "kind"}) {
            if (!item.contains(required)) {
                reject(child(itemPath, required), "missing");
            }
        }
        Fault fault;
        fault.command = readByte(item["command"], child(itemPath, "command"));
        if (item.contains("nth")) {
            // nth counts from 1, so 0 and negative values are rejected.
            fault.nth = static_cast<int>(readInteger(item["nth"], child(itemPath, "nth"), 1,
                                                     std::numeric_limits<int>::max()));
        }
        fault.kind = readFaultKind(item["kind"], child(itemPath, "kind"));
        faults.push_back(fault);
    }
    return faults;
}

// A list given here replaces the default one, which is cleared first, so an empty list leaves no
// erase or record entries. A record's missing keys stay zero or empty.
void readFirmware(const Json& value, FirmwareState& firmware) {
    const std::string path = "firmware";
    expectObject(value, path, {"complete", "erased", "records", "closed"});
    if (value.contains("complete")) {
        firmware.complete = readBool(value["complete"], child(path, "complete"));
    }
    if (value.contains("erased")) {
        const std::string listPath = child(path, "erased");
        const Json& list = expectArray(value["erased"], listPath);
        firmware.erased.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            firmware.erased.push_back(readByteList<2>(list[i], element(listPath, i)));
        }
    }
    if (value.contains("records")) {
        const std::string listPath = child(path, "records");
        const Json& list = expectArray(value["records"], listPath);
        firmware.records.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string itemPath = element(listPath, i);
            const Json& item = expectObject(list[i], itemPath, {"address", "type", "data"});
            FirmwareRecord record;
            if (item.contains("address")) {
                record.address =
                    static_cast<std::uint16_t>(readInteger(item["address"], child(itemPath, "address"), 0, 0xFFFF));
            }
            if (item.contains("type")) {
                record.type = readByte(item["type"], child(itemPath, "type"));
            }
            if (item.contains("data")) {
                // data may be any even number of hex digits, including none. A value that is not a
                // string is rejected in the same way as undecodable text.
                const auto bytes = item["data"].is_string() ? hex::decode(item["data"].get<std::string>())
                                                            : std::nullopt;
                if (!bytes) {
                    reject(child(itemPath, "data"), "expected pairs of hexadecimal digits");
                }
                record.data = *bytes;
            }
            firmware.records.push_back(std::move(record));
        }
    }
    if (value.contains("closed")) {
        firmware.closed = static_cast<int>(
            readInteger(value["closed"], child(path, "closed"), 0, std::numeric_limits<int>::max()));
    }
}

// Runs `read` and puts `path` before the key path of what it rejects.
template <typename Read>
void readUnder(const std::string& path, Read read) {
    try {
        read();
    } catch (const std::runtime_error& error) {
        // Only std::runtime_error gets the prefix. The reader's message already starts with its
        // own path, so "servo.block: ..." becomes "script[0].servo.block: ...".
        throw std::runtime_error(path + "." + error.what());
    }
}

// Each step's servo and adapter presence are optional, so a step sets only what it names. afterMs
// is limited to 0..3600000. A step's servo starts from the demonstration servo, not from the
// running state, and then takes the keys given.
std::vector<ScriptStep> readScript(const Json& value) {
    const std::string path = "script";
    expectArray(value, path);
    std::vector<ScriptStep> steps;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string itemPath = element(path, i);
        const Json& item = expectObject(value[i], itemPath, {"afterMs", "servo", "adapter"});
        ScriptStep step;
        if (item.contains("afterMs")) {
            step.afterMs = static_cast<int>(readInteger(item["afterMs"], child(itemPath, "afterMs"), 0, 3600000));
        }
        if (item.contains("servo")) {
            ServoState servo;
            readUnder(itemPath, [&] { readServo(item["servo"], servo); });
            step.servo = servo;
        }
        if (item.contains("adapter")) {
            // Under a step's adapter, only "present" is accepted.
            expectObject(item["adapter"], child(itemPath, "adapter"), {"present"});
            if (item["adapter"].contains("present")) {
                step.adapterPresent = readBool(item["adapter"]["present"], child(itemPath, "adapter.present"));
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Each result is read as a full servo object over demonstration defaults, so errors carry paths
// like "scriptResults[1].servo.block".
std::vector<ServoState> readScriptResults(const Json& value) {
    const std::string path = "scriptResults";
    expectArray(value, path);
    std::vector<ServoState> results;
    for (std::size_t i = 0; i < value.size(); ++i) {
        ServoState servo;
        readUnder(element(path, i), [&] { readServo(value[i], servo); });
        results.push_back(servo);
    }
    return results;
}

// Shared by the top-level servo, script steps and script results, so all three are written with
// the same keys in the same order, with the blocks as hex text.
OrderedJson servoJson(const ServoState& servo) {
    return {
        {"present", servo.present},
        {"familyByte", servo.familyByte},
        {"versionBytes", servo.versionBytes},
        {"block", hex::encode(servo.block.data(), servo.block.size())},
        {"factoryBlock", hex::encode(servo.factoryBlock.data(), servo.factoryBlock.size())},
    };
}

}  // namespace

// The whole text is parsed before any section is read. A reader throws at the first bad value, so
// no partly read state is returned.
SimState parseSimState(std::string_view text) {
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        // parse_error, and out_of_range for a number too large for any type.
        throw std::runtime_error(std::string("simulator state is not valid JSON: ") + error.what());
    }
    // This check gives a message without a key path. expectObject then checks keys with an empty
    // path, so an unknown top-level key is reported by its bare name.
    if (!document.is_object()) {
        throw std::runtime_error("simulator state: expected a JSON object");
    }
    expectObject(document, "",
                 {"adapter", "servo", "bootloader", "faults", "latencyMs", "firmware", "script", "scriptResults"});

    SimState state;
    if (document.contains("adapter")) {
        readAdapter(document["adapter"], state.adapter);
    }
    if (document.contains("servo")) {
        readServo(document["servo"], state.servo);
    }
    if (document.contains("bootloader")) {
        readBootloader(document["bootloader"], state.bootloader);
    }
    if (document.contains("faults")) {
        state.faults = readFaults(document["faults"]);
    }
    if (document.contains("latencyMs")) {
        // latencyMs is limited to 0..10000.
        state.latencyMs = static_cast<int>(readInteger(document["latencyMs"], "latencyMs", 0, 10000));
    }
    if (document.contains("firmware")) {
        readFirmware(document["firmware"], state.firmware);
    }
    if (document.contains("script")) {
        state.script = readScript(document["script"]);
    }
    if (document.contains("scriptResults")) {
        state.scriptResults = readScriptResults(document["scriptResults"]);
    }
    return state;
}

std::string readSimStateText(const std::filesystem::path& path) {
    // A regular file only: a FIFO would be waited on for ever.
    constexpr std::uintmax_t kMaxStateFileSize = 16u * 1024u * 1024u;
    try {
        return files::readRegularFile(path, kMaxStateFileSize);
    } catch (const files::UserFileError& error) {
        // Errors from the file helper are reworded as "cannot open simulator state <path>: it
        // <reason>".
        throw std::runtime_error("cannot open simulator state " + pathText(path) + ": it " + error.what());
    }
}

SimState loadSimStateFile(const std::filesystem::path& path) {
    const std::string text = readSimStateText(path);
    try {
        return parseSimState(text);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(pathText(path) + ": " + error.what());
    }
}

std::string formatSimState(const SimState& state) {
    // Sections are added in the order parseSimState reads them, and ordered_json keeps that
    // insertion order in the output.
    OrderedJson document;
    document["adapter"] = {
        {"present", state.adapter.present},
        {"productName", state.adapter.productName},
        {"configByte", state.adapter.configByte},
    };
    // accessDenied is written only when it is set, so a state without it keeps its shape.
    if (state.adapter.accessDenied) document["adapter"]["accessDenied"] = true;
    document["servo"] = servoJson(state.servo);
    document["bootloader"] = {
        {"version", state.bootloader.version},
        {"model", state.bootloader.model},
    };
    // faults is always written, as an empty list when there are none, and each fault's nth is
    // written even when it is 1.
    document["faults"] = OrderedJson::array();
    for (const Fault& fault : state.faults) {
        document["faults"].push_back({{"command", fault.command}, {"nth", fault.nth}, {"kind", faultKindName(fault.kind)}});
    }
    document["latencyMs"] = state.latencyMs;
    OrderedJson records = OrderedJson::array();
    for (const FirmwareRecord& record : state.firmware.records) {
        records.push_back({{"address", record.address},
                           {"type", record.type},
                           {"data", hex::encode(record.data.data(), record.data.size())}});
    }
    document["firmware"] = {
        {"complete", state.firmware.complete},
        {"erased", state.firmware.erased},
        {"records", records},
        {"closed", state.firmware.closed},
    };
    // A script is written only where there is one, so a state without one
    // keeps its shape.
    if (!state.script.empty()) {
        OrderedJson steps = OrderedJson::array();
        for (const ScriptStep& step : state.script) {
            OrderedJson item = {{"afterMs", step.afterMs}};
            if (step.servo) item["servo"] = servoJson(*step.servo);
            if (step.adapterPresent) item["adapter"] = {{"present", *step.adapterPresent}};
            steps.push_back(item);
        }
        document["script"] = steps;
    }
    if (!state.scriptResults.empty()) {
        OrderedJson results = OrderedJson::array();
        for (const ServoState& servo : state.scriptResults) results.push_back(servoJson(servo));
        document["scriptResults"] = results;
    }
    // Output uses two-space indentation and ends with a newline.
    return document.dump(2) + "\n";
}

void writeSimStateText(const std::string& text, const std::filesystem::path& path) {
    try {
        files::replaceFile(path, text);
    } catch (const files::UserFileError& error) {
        throw std::runtime_error("cannot write simulator state " + pathText(path) + ": it " + error.what());
    }
}

void saveSimStateFile(const SimState& state, const std::filesystem::path& path) {
    // The text is formatted completely before the file is touched, so an exception from formatting
    // leaves the old file in place.
    writeSimStateText(formatSimState(state), path);
}

}  // namespace ps::sim
