#pragma once
// Runs the command line in-process, on simulator state files in a fresh
// directory of its own, and reads the state the run saved.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/txaes.h"
#include "cli/command_line.h"
#include "cli/environment.h"
#include "firmware/firmware_key.h"
#include "params/param_block.h"
#include "sim/sim_state.h"
#include "sim/sim_state_json.h"
#include "sim/simulated_adapter.h"

namespace ps::cli::testing {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
    // The simulator's requests, as the run left them (only with --simulate).
    std::vector<link::Report> requests;

    std::vector<std::string> outLines() const {
        std::vector<std::string> lines;
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }
    // How many requests carried `command`.
    int requestCount(std::uint8_t command) const {
        int count = 0;
        for (const link::Report& request : requests) count += request[1] == command ? 1 : 0;
        return count;
    }
};

class CliTest : public ::testing::Test {
protected:
    CliTest() {
        std::random_device seed;
        directory_ = std::filesystem::temp_directory_path() /
                     ("cli-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(directory_);
    }
    ~CliTest() override {
        std::error_code ignored;  // leftovers must not fail the next test
        std::filesystem::remove_all(directory_, ignored);
    }

    std::string path(const std::string& name) const { return (directory_ / name).string(); }
    // The test's own directory, for names a narrow string cannot hold on Windows.
    const std::filesystem::path& directory() const { return directory_; }

    // Runs the command line without a terminal and without real devices.
    CliResult run(const std::vector<std::string>& arguments, Environment environment = {}) {
        environment.hardwareAllowed = false;
        CliResult result;
        environment.inspectSimulator = [&result](const sim::SimulatedAdapter& adapter) {
            result.requests = adapter.requests();
        };
        std::ostringstream out;
        std::ostringstream err;
        result.status = ::ps::cli::run(arguments, out, err, environment);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // Runs `arguments` on `initial`: --simulate=in.json --save-sim-state=out.json.
    CliResult runOn(const sim::SimState& initial, std::vector<std::string> arguments, Environment environment = {}) {
        sim::saveSimStateFile(initial, path("in.json"));
        std::filesystem::remove(path("out.json"));
        arguments.insert(arguments.begin(), {"--simulate=" + path("in.json"), "--save-sim-state=" + path("out.json")});
        return run(arguments, std::move(environment));
    }

    // The state the last runOn saved.
    sim::SimState savedState() const { return sim::loadSimStateFile(path("out.json")); }

    std::string writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream file(path(name), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(file.good()) << name;
        return path(name);
    }
    std::string writeBlock(const std::string& name, const params::ParamBlock& block) const {
        return writeFile(name, std::string(block.begin(), block.end()));
    }
    static std::string readFile(const std::string& file) {
        std::ifstream stream(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    }

    // A firmware file made with the cipher component directly, with the
    // built-in firmware key or `keyByte` repeated.
    std::string writeFirmware(const std::string& name, const std::string& plaintext,
                              std::optional<std::uint8_t> keyByte = std::nullopt) const {
        const std::string plainFile = writeFile(name + ".plain", plaintext);
        firmware::FirmwareKey key = firmware::defaultFirmwareKey();
        if (keyByte) key.fill(*keyByte);
        cipher::TXAes cipher;
        cipher.SetKeyLen(16);
        EXPECT_TRUE(cipher.AESEncFile(plainFile, path(name), key.data())) << name;
        return path(name);
    }

    static std::string demoFirmwareText() { return readFile(std::string(PS_SOURCE_DIR) + "/examples/demo_firmware.txt"); }

private:
    std::filesystem::path directory_;
};

}  // namespace ps::cli::testing
