#pragma once
// What the test main found when it set up the X session.

#include <string>

namespace ps::app::test {

// Empty when the private X server runs; else why the tests skip.
extern std::string xServerProblem;
// openbox was started and is still running.
extern bool windowManagerRunning;

}  // namespace ps::app::test
