#pragma once
// A fresh directory for one test, made the process's temporary directory
// (TMPDIR) while the object lives, so a test can see every file the code
// under test leaves there. Removed with its content afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/environment_variable.h"

namespace ps::firmware::testing {

class ScopedTempDirectory {
public:
    ScopedTempDirectory() {
        if (const char* previous = std::getenv("TMPDIR")) {
            previous_ = previous;
        }
        const std::filesystem::path base =
            previous_ ? std::filesystem::path(*previous_) : std::filesystem::temp_directory_path();
        std::random_device seed;
        path_ = base / ("firmware-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
        ps::testing::setEnvironmentVariable("TMPDIR", path_.string());
    }
    ~ScopedTempDirectory() {
        if (previous_) {
            ps::testing::setEnvironmentVariable("TMPDIR", *previous_);
        } else {
            ps::testing::unsetEnvironmentVariable("TMPDIR");
        }
        std::error_code ignored;  // a test's leftovers must not fail the next test
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedTempDirectory(const ScopedTempDirectory&) = delete;
    ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Names of the entries in the directory, except those listed.
    std::vector<std::string> entriesExcept(const std::vector<std::string>& known = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            const std::string name = entry.path().filename().string();
            bool isKnown = false;
            for (const std::string& knownName : known) {
                isKnown = isKnown || knownName == name;
            }
            if (!isKnown) {
                names.push_back(name);
            }
        }
        return names;
    }

private:
    std::optional<std::string> previous_;
    std::filesystem::path path_;
};

}  // namespace ps::firmware::testing
