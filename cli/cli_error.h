#pragma once
// How a command of the command line ends when it does not succeed, and the
// exit status each ending gives.

#include <stdexcept>

namespace ps::cli {

enum class ExitStatus : int {
    success = 0,
    failure = 1,  // the device or the command failed
    usage = 2,    // the command line or an input file is wrong
};

// The user's input is wrong (unknown field, value out of range, missing
// file, ...). what() says what is wrong and what to do. Raised before
// anything is written to a servo.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device or the command failed; what() says which.
class CommandFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ps::cli
