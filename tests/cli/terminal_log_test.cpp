// The command line's message log: what is printed in each mode, and that
// the log keeps the window's memo content.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/terminal_log.h"

namespace ps::cli {
namespace {

using ::testing::ElementsAre;

// What the firmware update does to the log around its progress.
void updateSequence(TerminalLog& log) {
    // The first line is printed and then cleared. The second test still expects it on stdout, so
    // clear() empties the kept lines but does not take back text already written.
    log.appendLine("Initial read parameter!");
    log.clear();
    log.appendLine("Boot Version:V1.3");
    log.appendLine("Update....Don't Remove device!");
    // Each percentage replaces the previous last line. The first deletion removes "Update....",
    // then 0% and 50% are deleted in turn, so only 99% is left before "Success Update!".
    for (const char* percent : {"0%", "50%", "99%"}) {
        log.deleteLastLine();
        log.appendLine(percent);
    }
    log.appendLine("Success Update!");
}

// Every call returns the same time point, the clock's epoch, so no time ever passes between the
// log's updates.
TerminalLog::Clock::time_point fixedTime() { return TerminalLog::Clock::time_point{}; }

using Lines = TerminalLog::Lines;
using Progress = TerminalLog::Progress;

TEST(TerminalLog, KeepsTheWindowsMemoContentInEveryMode) {
    // All six combinations of line mode and progress mode must keep the same three lines and the
    // same last line.
    for (const Lines lines : {Lines::print, Lines::quiet}) {
        for (const Progress progress : {Progress::none, Progress::plain, Progress::bar}) {
            std::ostringstream out;
            std::ostringstream err;
            TerminalLog log(out, err, lines, progress, fixedTime);
            updateSequence(log);
            EXPECT_THAT(log.lines(), ElementsAre("Boot Version:V1.3", "99%", "Success Update!"));
            EXPECT_EQ(log.lastLine(), "Success Update!");
        }
    }
}

// Progress never reaches stdout; on stderr it is a bar, plain lines or nothing.
TEST(TerminalLog, ProgressGoesToStderrInTheFormTheTerminalTakes) {
    const std::string logLines = "Initial read parameter!\nBoot Version:V1.3\nUpdate....Don't Remove device!\nSuccess Update!\n";
    struct Case {
        Lines lines;
        Progress progress;
        std::string out;
        std::string err;
    };
    // In every case the percentages, each appended right after a deletion, never reach stdout.
    // Only plain progress writes them to stderr, one line each.
    const Case cases[] = {
        {Lines::print, Progress::none, logLines, ""},
        {Lines::print, Progress::plain, logLines, "0%\n50%\n99%\n"},
        {Lines::quiet, Progress::none, "", ""},
        {Lines::quiet, Progress::plain, "", "0%\n50%\n99%\n"},
    };
    for (const Case& expected : cases) {
        std::ostringstream out;
        std::ostringstream err;
        TerminalLog log(out, err, expected.lines, expected.progress, fixedTime);
        updateSequence(log);
        log.endProgress();
        EXPECT_EQ(out.str(), expected.out);
        EXPECT_EQ(err.str(), expected.err);
        // Without the bar, stderr holds no escape character at all.
        EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
    }
}

TEST(TerminalLog, RedrawsTheProgressInPlaceOnATerminal) {
    std::ostringstream out;
    std::ostringstream err;
    TerminalLog log(out, err, Lines::print, Progress::bar, fixedTime);
    log.setProgressLineCount(3);
    updateSequence(log);
    EXPECT_EQ(out.str(), "Initial read parameter!\nBoot Version:V1.3\nUpdate....Don't Remove device!\nSuccess Update!\n");
    const std::string text = err.str();
    // The bar is drawn with a leading carriage return and starts empty.
    EXPECT_TRUE(text.starts_with("\r[....."));
    EXPECT_NE(text.find("\r[#############################.]  99%"), std::string::npos) << text;
    // The bar is ended before the next ordinary line.
    EXPECT_TRUE(text.ends_with("\x1b[K\n")) << text;
}

TEST(TerminalLog, AnOrdinaryLineAfterADeletionIsPrintedAsALine) {
    std::ostringstream out;
    std::ostringstream err;
    TerminalLog log(out, err, Lines::print, Progress::bar, fixedTime);
    log.appendLine("first");
    // Unlike the percentages in updateSequence, "second" follows a deletion and still goes to
    // stdout, and no bar is drawn on stderr.
    log.deleteLastLine();
    log.appendLine("second");
    EXPECT_EQ(out.str(), "first\nsecond\n");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace ps::cli
