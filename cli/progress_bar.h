#pragma once
// The one-line progress bar of a firmware update on a terminal: the
// percentage the update logs, the lines sent per second and the time left.
//
// The update logs only "N%" (N = line index x 100 / line count, shown when it
// changes). With the file's line count known, the lines done at N% are
// derived from it; without it, the rate is taken in percent.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace ps::cli {

class ProgressBar {
public:
    using Clock = std::chrono::steady_clock;

    // `lineCount`: lines of the firmware file, if known.
    explicit ProgressBar(std::optional<std::size_t> lineCount);

    // The bar line for the update's percentage `percent` (0..100) shown at
    // `now`, e.g. "[#######.......]  50%  121.3 lines/s  0:02 left".
    // The first call starts the clock: rate and time left read "--" until
    // some progress was made after it.
    std::string render(int percent, Clock::time_point now);

    // Lines done when the update shows `percent` first (>= 1).
    static std::size_t linesDoneAt(int percent, std::size_t lineCount);

    static constexpr int kWidth = 30;

private:
    std::optional<std::size_t> lineCount_;
    std::optional<Clock::time_point> start_;
    int startPercent_ = 0;
};

}  // namespace ps::cli
