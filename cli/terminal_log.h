#pragma once
// The message log of the command line. Log lines go to stdout as the core
// appends them, exactly as the GUI logs them (not with --quiet or --json);
// clearing prints nothing (the GUI clears its memo on every attachment, a
// terminal keeps what it printed).
//
// The firmware update replaces its last line to show progress (delete last
// line, append "N%"). Those lines never reach stdout: they go to stderr, as
// one bar line redrawn in place (cli/progress_bar.h) on a terminal that
// understands it, as plain "N%" lines on a dumb terminal, and not at all
// when stderr is no terminal.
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
    enum class Lines {
        print,  // every log line printed on `out`
        quiet,  // none (--quiet, --json)
    };
    enum class Progress {
        none,   // stderr is no terminal, or --quiet / --json
        plain,  // "N%" lines (a terminal without cursor control, TERM=dumb)
        bar,    // one bar line redrawn in place
    };
    using Clock = ProgressBar::Clock;

    // `out` and `progressOut` must outlive the log; `now` gives the bar's times.
    TerminalLog(std::ostream& out, std::ostream& progressOut, Lines lines, Progress progress,
                std::function<Clock::time_point()> now);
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
    std::ostream& progressOut_;
    Lines linesMode_;
    Progress progress_;
    std::function<Clock::time_point()> now_;
    std::vector<std::string> lines_;
    bool replaceNext_ = false;
    std::optional<std::size_t> progressLineCount_;
    std::optional<ProgressBar> bar_;  // while a bar is drawn
};

}  // namespace ps::cli
