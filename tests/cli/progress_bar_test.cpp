// The firmware progress bar: lines done from the logged percentage, rate and
// time left.

#include <gtest/gtest.h>

#include "cli/progress_bar.h"

namespace ps::cli {
namespace {

using namespace std::chrono_literals;

TEST(ProgressBar, LinesDoneWhereTheUpdateFirstShowsAPercentage) {
    // The update shows p% after line j = ceil(p x count / 100): j + 1 lines.
    struct Case {
        int percent;
        std::size_t count;
        std::size_t done;
    };
    for (const Case& item : {Case{0, 200, 1}, Case{1, 200, 3}, Case{50, 200, 101}, Case{99, 200, 199},
                             Case{0, 263, 1}, Case{1, 263, 4}, Case{99, 263, 262}, Case{33, 3, 1 + 1},
                             Case{66, 3, 2 + 1}}) {
        EXPECT_EQ(ProgressBar::linesDoneAt(item.percent, item.count), item.done)
            << item.percent << "% of " << item.count;
    }
}

TEST(ProgressBar, ShowsRateAndTimeLeftOnceTheClockRan) {
    ProgressBar bar(200);
    const ProgressBar::Clock::time_point start{};
    EXPECT_EQ(bar.render(0, start), "[..............................]   0%  -- lines/s  -:-- left");
    // 100 more lines in 1 s; 99 left.
    EXPECT_EQ(bar.render(50, start + 1s), "[###############...............]  50%  100.0 lines/s  0:01 left");
    // 198 lines in 20 s: 9.9 lines/s, 1 line left.
    EXPECT_EQ(bar.render(99, start + 20s), "[#############################.]  99%  9.9 lines/s  0:00 left");
}

TEST(ProgressBar, WithoutALineCountTheTimeLeftComesFromThePercentage) {
    ProgressBar bar(std::nullopt);
    const ProgressBar::Clock::time_point start{};
    EXPECT_EQ(bar.render(10, start), "[###...........................]  10%  -:-- left");
    // 20 % in 60 s: the remaining 70 % take 210 s.
    EXPECT_EQ(bar.render(30, start + 60s), "[#########.....................]  30%  3:30 left");
}

}  // namespace
}  // namespace ps::cli
