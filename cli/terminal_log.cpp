/*
 * Keeps the log as the window's memo would hold it, while ordinary lines are printed to `out` and
 * percent lines are drawn on the progress stream. deleteLastLine arms replaceNext_, and the next
 * append that is a percent line is handled as progress instead of being printed. Any other line
 * first ends a bar that is drawn and then prints as usual.
 */
#include "cli/terminal_log.h"

#include <utility>

namespace ps::cli {

TerminalLog::TerminalLog(std::ostream& out, std::ostream& progressOut, Lines lines, Progress progress,
                         std::function<Clock::time_point()> now)
    : out_(out), progressOut_(progressOut), linesMode_(lines), progress_(progress), now_(std::move(now)) {}

TerminalLog::~TerminalLog() { endProgress(); }

void TerminalLog::appendLine(const std::string& line) {
    lines_.push_back(line);
    // Every append consumes the flag, so only the line right after a delete can be progress; a
    // percent line with no delete before it prints normally.
    const bool replacing = std::exchange(replaceNext_, false);
    if (const std::optional<int> percent = progressPercent(line); replacing && percent) {
        switch (progress_) {
        case Progress::none:
            break;
        case Progress::plain:
            progressOut_ << line << '\n' << std::flush;
            break;
        case Progress::bar:
            // The bar is created on the first progress line with the line count known at that
            // moment; a later setProgressLineCount reaches only the next bar.
            if (!bar_) bar_.emplace(progressLineCount_);
            // Back to the line start, bar, rest of the line cleared.
            progressOut_ << '\r' << bar_->render(*percent, now_()) << "\x1b[K" << std::flush;
            break;
        }
        return;
    }
    endProgress();
    if (linesMode_ == Lines::print) out_ << line << '\n' << std::flush;
}

void TerminalLog::clear() {
    lines_.clear();
    replaceNext_ = false;
}

void TerminalLog::deleteLastLine() {
    if (!lines_.empty()) lines_.pop_back();
    replaceNext_ = true;
}

void TerminalLog::repaint() { out_.flush(); }

void TerminalLog::setProgressLineCount(std::optional<std::size_t> lineCount) { progressLineCount_ = lineCount; }

void TerminalLog::endProgress() {
    if (bar_) {
        progressOut_ << '\n' << std::flush;
        bar_.reset();
    }
}

std::string TerminalLog::lastLine() const { return lines_.empty() ? std::string() : lines_.back(); }

std::optional<int> TerminalLog::progressPercent(const std::string& line) {
    // "0%" .. "100%": digits, then the percent sign.
    if (line.size() < 2 || line.size() > 4 || line.back() != '%') return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index + 1 < line.size(); ++index) {
        const char digit = line[index];
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value <= 100 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace ps::cli
