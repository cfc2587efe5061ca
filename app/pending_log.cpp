#include "app/pending_log.h"

#include <utility>

#include <QStringList>

#include "app/log_memo.h"

namespace ps::app {

void PendingLog::appendLine(std::string line) { appended_.push_back(std::move(line)); }

void PendingLog::deleteLastLine() {
    if (!appended_.empty()) {
        appended_.pop_back();
    } else if (!clear_) {
        // After a clear the log is empty: deleting from it changes nothing.
        ++deletes_;
    }
}

void PendingLog::clear() {
    clear_ = true;
    deletes_ = 0;
    appended_.clear();
}

void PendingLog::applyTo(link::MessageLog& log) const {
    // The window's log takes them as one change of its text.
    if (auto* memoLog = dynamic_cast<MemoLog*>(&log)) {
        applyTo(memoLog->memo());
        return;
    }
    if (clear_) log.clear();
    for (std::size_t line = 0; line < deletes_; ++line) log.deleteLastLine();
    for (const std::string& line : appended_) log.appendLine(line);
}

void PendingLog::applyTo(LogMemo& memo) const {
    if (clear_) memo.clearLines();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(appended_.size()));
    for (const std::string& line : appended_) lines << QString::fromStdString(line);
    memo.replaceLastLines(deletes_, lines);
}

}  // namespace ps::app
