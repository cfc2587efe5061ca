#pragma once
// Everything the simulated adapter is: the adapter, the servo on it, the
// servo's boot loader, the faults to inject and what a firmware update left.
// A default-constructed state is the demonstration device: a ready adapter
// with the demo FamilyA servo plugged in. Its JSON form: sim/sim_state_json.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/demo_servo.h"
#include "sim/servo_memory.h"

namespace ps::sim {

struct AdapterState {
    bool present = true;
    std::string productName = "USB Servo Adapter V1.3";  // UTF-8
    std::uint8_t configByte = 14;
};

struct ServoState {
    bool present = true;
    std::uint8_t familyByte = 3;
    std::array<std::uint8_t, 3> versionBytes{1, 14, 5};
    ServoBlock block = demoServoBlock();
    ServoBlock factoryBlock = demoFactoryBlock();
};

struct BootloaderState {
    std::string version = "V1.3";  // four characters, sent as they are
    std::array<std::uint8_t, 2> model{10, 1};
};

enum class FaultKind {
    NoReply,     // the request is lost: no reply, the read times out
    Ack0,        // refused: ack 0, nothing done
    Error,       // refused: ack 1 with error byte 1, nothing done
    Unplug,      // the adapter disappears before replying
    WrongReply,  // done, but the first reply payload byte is one too high
};

// Fires at the nth request (counted from 1 over the simulator's life) that
// carries `command`.
struct Fault {
    std::uint8_t command = 0;
    int nth = 1;
    FaultKind kind = FaultKind::NoReply;

    bool operator==(const Fault&) const = default;
};

// One data record as the boot loader received it.
struct FirmwareRecord {
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const FirmwareRecord&) const = default;
};

// What firmware updates did to the servo. The first erase or write line
// after a challenge starts a new image: `erased` and `records` then hold
// only what this update sent, and the servo's application is gone
// (`complete` false) until the closing exchange of an update that sent lines
// arrives. An update stopped in
// between (power cut, pulled cable, crash) leaves a servo whose application
// does not answer (identify, READ, WRITE, DEFAULT are refused with ack 0)
// while its boot loader answers as before, so it can be flashed again.
struct FirmwareState {
    bool complete = true;                             // the application runs
    std::vector<std::array<std::uint8_t, 2>> erased;  // erase arguments, in order
    std::vector<FirmwareRecord> records;              // written records, in order
    int closed = 0;                                   // closing exchanges received

    bool operator==(const FirmwareState&) const = default;
};

struct SimState {
    AdapterState adapter;
    ServoState servo;
    BootloaderState bootloader;
    std::vector<Fault> faults;
    int latencyMs = 0;  // added before every reply is delivered
    FirmwareState firmware;
};

}  // namespace ps::sim
