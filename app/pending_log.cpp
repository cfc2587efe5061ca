#include "app/pending_log.h"

#include <utility>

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
    if (clear_) log.clear();
    log.replaceLastLines(deletes_, appended_);
}

}  // namespace ps::app
