#pragma once
// Changes to the log made on the device worker and not yet shown: during a
// firmware update the progress line is deleted and written again for every
// step, far faster than a window repaints. The worker gathers the changes
// here, and the GUI thread applies them in one go as their net effect: the
// lines to delete from the log's end, then the lines to append (a clear
// first, when there was one). The log ends up exactly as if every change had
// been applied in turn; only the states no one could have seen are skipped.

#include <cstddef>
#include <string>
#include <vector>

#include "link/front_end.h"

namespace ps::app {

class PendingLog {
public:
    void appendLine(std::string line);
    void deleteLastLine();
    void clear();

    bool empty() const { return !clear_ && deletes_ == 0 && appended_.empty(); }
    // Applies the net effect to `log`, as one change where the log can.
    void applyTo(link::MessageLog& log) const;

private:
    bool clear_ = false;
    std::size_t deletes_ = 0;  // lines taken from the end of what the log shows
    std::vector<std::string> appended_;
};

}  // namespace ps::app
