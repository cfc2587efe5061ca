#pragma once
// What the link core asks of its front end (the main window, the command line,
// test recorders). Calls come on the core's thread and return at once.

#include <cstddef>
#include <string>
#include <vector>

namespace ps::link {

// The message log: lines are only appended, all cleared, or the last deleted.
class MessageLog {
public:
    virtual ~MessageLog() = default;
    virtual void appendLine(const std::string& line) = 0;
    virtual void clear() = 0;
    virtual void deleteLastLine() = 0;
    // Deletes `deletes` lines from the end, then appends `appended`: the
    // same as those calls one by one. A log that can make it one change of
    // its text (laid out and drawn once) does so.
    virtual void replaceLastLines(std::size_t deletes, const std::vector<std::string>& appended) {
        for (std::size_t line = 0; line < deletes; ++line) deleteLastLine();
        for (const std::string& line : appended) appendLine(line);
    }
    // Shows the log's current content now (a long command keeps the thread).
    virtual void repaint() {}
};

// The six servo information labels: three on each editor page.
enum class InfoLabel {
    ServoNameA,   // cxlblServoName
    ProductionA,  // cxlblManuf
    VersionA,     // cxlblFirm
    ServoNameB,   // cxlbl5
    ProductionB,  // cxlbl6
    VersionB,     // cxlbl7
};

class LinkDisplay {
public:
    virtual ~LinkDisplay() = default;
    virtual void showConnection(bool connected) = 0;
    virtual void setInfoLabel(InfoLabel label, const std::string& text) = 0;
};

// The 300 ms poll timer tmr1.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

}  // namespace ps::link
