#pragma once
// The message log of the command line. Lines go to stdout as the core appends
// them, exactly as the GUI logs them; clearing prints nothing (the GUI clears
// its memo on every attachment, a terminal keeps what it printed).
//
// The firmware update replaces its last line to show progress (delete last
// line, append "N%"). On a terminal that becomes one bar line redrawn in
// place (cli/progress_bar.h), ended by the next ordinary line; elsewhere
// every line is printed as it comes. In JSON mode nothing is printed.
//
// Whatever is printed, lines() is the log as the GUI's memo would hold it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/progress_bar.h"
#include "link/front_end.h"

namespace ps::cli {

class TerminalLog : public link::MessageLog {
public:
    enum class Mode {
        lines,     // every line printed (stdout is a pipe or a file)
        terminal,  // progress drawn as a bar
        quiet,     // nothing printed (JSON output)
    };
    using Clock = ProgressBar::Clock;

    // `out` must outlive the log; `now` gives the bar's times.
    TerminalLog(std::ostream& out, Mode mode, std::function<Clock::time_point()> now);
    // Ends a bar still drawn.
    ~TerminalLog() override;

    void appendLine(const std::string& line) override;
    void clear() override;
    void deleteLastLine() override;
    void repaint() override;

    // The number of lines of the firmware file being sent, for the bar's
    // rate (set before the update; unknown: the rate is left out).
    void setProgressLineCount(std::optional<std::size_t> lineCount);
    // Ends a bar that is drawn, so that what follows starts on a new line.
    void endProgress();

    const std::vector<std::string>& lines() const { return lines_; }
    // The last line, or an empty text.
    std::string lastLine() const;

private:
    static std::optional<int> progressPercent(const std::string& line);

    std::ostream& out_;
    Mode mode_;
    std::function<Clock::time_point()> now_;
    std::vector<std::string> lines_;
    bool replaceNext_ = false;
    std::optional<std::size_t> progressLineCount_;
    std::optional<ProgressBar> bar_;  // while a bar is drawn
};

}  // namespace ps::cli
