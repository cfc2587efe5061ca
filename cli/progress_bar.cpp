/*
 * Builds the progress line from the percentages a firmware update logs and the time each one
 * arrives. The first render fixes the start time and start percent. Later calls measure progress
 * since then: in lines through linesDoneAt when the file's line count is known, otherwise in
 * percent. The time left comes from that rate.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ps::cli {

namespace {

std::string timeText(double seconds) {
    // Rounded to whole seconds, then split into minutes and seconds: 125.4 gives 125, shown as
    // "2:05"; minutes are not capped.
    const auto whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ProgressBar::ProgressBar(std::optional<std::size_t> lineCount) : lineCount_(lineCount) {
    // A count of zero is treated as unknown, so the rate falls back to percent instead of using a
    // zero count.
    if (lineCount_ == 0) lineCount_.reset();
}

std::size_t ProgressBar::linesDoneAt(int percent, std::size_t lineCount) {
    // The update shows p% first after line j = ceil(p x count / 100), so
    // j + 1 lines are done then.
    const std::size_t clamped = static_cast<std::size_t>(std::clamp(percent, 0, 100));
    // An integer ceiling: 50% of 7 lines gives (350 + 99) / 100 = 4.
    const std::size_t index = (clamped * lineCount + 99) / 100;
    // Capped at the count: 100% of 7 lines gives 7 + 1 = 8, cut back to 7.
    return std::min(index + 1, lineCount);
}

std::string ProgressBar::render(int percent, Clock::time_point now) {
    percent = std::clamp(percent, 0, 100);
    if (!start_) {
        start_ = now;
        startPercent_ = percent;
    }
    const double elapsed = std::chrono::duration<double>(now - *start_).count();

    std::optional<double> linesPerSecond;
    std::optional<double> secondsLeft;
    if (elapsed > 0.0) {
        if (lineCount_) {
            const double done = static_cast<double>(linesDoneAt(percent, *lineCount_));
            const double doneAtStart = static_cast<double>(linesDoneAt(startPercent_, *lineCount_));
            // A rate only once more lines are done than at the start; redraws at the start percent
            // keep "--".
            if (done > doneAtStart) {
                linesPerSecond = (done - doneAtStart) / elapsed;
                secondsLeft = (static_cast<double>(*lineCount_) - done) / *linesPerSecond;
            }
        } else if (percent > startPercent_) {
            // Percent rate: starting at 10% and at 30% after 8 s gives 70 × 8 / 20 = 28 s left.
            secondsLeft = (100.0 - percent) * elapsed / (percent - startPercent_);
        }
    }

    // Integer division: 50% of 30 columns fills 15, and the dots make up the rest.
    const int filled = percent * kWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kWidth - filled), '.') + "]";
    char figures[96];
    std::snprintf(figures, sizeof figures, " %3d%%", percent);
    line += figures;
    if (lineCount_) {
        if (linesPerSecond) {
            std::snprintf(figures, sizeof figures, "  %.1f lines/s", *linesPerSecond);
            line += figures;
        } else {
            line += "  -- lines/s";
        }
    }
    line += "  " + (secondsLeft ? timeText(*secondsLeft) : std::string("-:--")) + " left";
    return line;
}

}  // namespace ps::cli
