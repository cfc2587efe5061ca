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
    log.appendLine("Initial read parameter!");
    log.clear();
    log.appendLine("Boot Version:V1.3");
    log.appendLine("Update....Don't Remove device!");
    for (const char* percent : {"0%", "50%", "99%"}) {
        log.deleteLastLine();
        log.appendLine(percent);
    }
    log.appendLine("Success Update!");
}

TerminalLog::Clock::time_point fixedTime() { return TerminalLog::Clock::time_point{}; }

TEST(TerminalLog, KeepsTheWindowsMemoContentInEveryMode) {
    for (const TerminalLog::Mode mode : {TerminalLog::Mode::lines, TerminalLog::Mode::terminal, TerminalLog::Mode::quiet}) {
        std::ostringstream out;
        TerminalLog log(out, mode, fixedTime);
        updateSequence(log);
        EXPECT_THAT(log.lines(), ElementsAre("Boot Version:V1.3", "99%", "Success Update!"));
        EXPECT_EQ(log.lastLine(), "Success Update!");
    }
}

TEST(TerminalLog, PrintsEveryLineAsItComesOffATerminal) {
    std::ostringstream out;
    TerminalLog log(out, TerminalLog::Mode::lines, fixedTime);
    updateSequence(log);
    EXPECT_EQ(out.str(),
              "Initial read parameter!\nBoot Version:V1.3\nUpdate....Don't Remove device!\n0%\n50%\n99%\nSuccess "
              "Update!\n");
}

TEST(TerminalLog, RedrawsTheProgressInPlaceOnATerminal) {
    std::ostringstream out;
    TerminalLog log(out, TerminalLog::Mode::terminal, fixedTime);
    log.setProgressLineCount(3);
    updateSequence(log);
    const std::string text = out.str();
    EXPECT_EQ(text.find("\n0%\n"), std::string::npos);
    EXPECT_NE(text.find("Update....Don't Remove device!\n\r[....."), std::string::npos) << text;
    EXPECT_NE(text.find("\r[#############################.]  99%"), std::string::npos) << text;
    // The next ordinary line starts on a line of its own.
    EXPECT_NE(text.find("\x1b[K\nSuccess Update!\n"), std::string::npos) << text;
}

TEST(TerminalLog, AnOrdinaryLineAfterADeletionIsPrintedAsALine) {
    std::ostringstream out;
    TerminalLog log(out, TerminalLog::Mode::terminal, fixedTime);
    log.appendLine("first");
    log.deleteLastLine();
    log.appendLine("second");
    EXPECT_EQ(out.str(), "first\nsecond\n");
}

TEST(TerminalLog, PrintsNothingInJsonMode) {
    std::ostringstream out;
    TerminalLog log(out, TerminalLog::Mode::quiet, fixedTime);
    updateSequence(log);
    log.endProgress();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace ps::cli
