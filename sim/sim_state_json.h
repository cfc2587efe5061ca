#pragma once
// The simulated adapter's state as a JSON document, read from a file given on
// the command line and written back when the program ends, e.g.
//   {"adapter": {"present": true, "productName": "USB Servo Adapter V1.3", "configByte": 14},
//    "servo": {"present": true, "familyByte": 3, "versionBytes": [1, 14, 5],
//              "block": "<190 hex digits>", "factoryBlock": "<190 hex digits>"},
//    "bootloader": {"version": "V1.3", "model": [10, 1]},
//    "faults": [{"command": 205, "nth": 2, "kind": "noReply"}],
//    "latencyMs": 0,
//    "firmware": {"erased": [[1, 2]], "records": [{"address": 0, "type": 0, "data": "<hex>"}], "closed": 1},
//    "script": [{"afterMs": 200, "servo": {...}}, {"afterMs": 400, "servo": {"present": false}},
//               {"afterMs": 100, "adapter": {"present": false}}],
//    "scriptResults": [{<servo>}, ...]}
// (fault kinds: noReply, ack0, error, unplug, wrongReply, corruptWrite; a
// script and its results are written only where there are any).
// Every key is optional; a missing one keeps the demonstration device's value
// (a fault needs "command" and "kind"; "nth" defaults to 1). Unknown keys and
// malformed values are rejected with std::runtime_error whose message starts
// with the key's path, e.g. "servo.block: expected 190 hexadecimal digits".

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/sim_state.h"

namespace ps::sim {

SimState parseSimState(std::string_view text);
// Throws std::runtime_error naming the file when it cannot be read or parsed.
SimState loadSimStateFile(const std::filesystem::path& path);

// Every key is written; hexadecimal digits in upper case.
std::string formatSimState(const SimState& state);
// Replaces the file; throws std::runtime_error naming it when writing fails.
void saveSimStateFile(const SimState& state, const std::filesystem::path& path);

// The file's text; throws std::runtime_error naming the file.
std::string readSimStateText(const std::filesystem::path& path);
// Replaces the file with `text`; throws std::runtime_error naming it.
void writeSimStateText(const std::string& text, const std::filesystem::path& path);

}  // namespace ps::sim
