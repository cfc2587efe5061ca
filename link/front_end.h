#pragma once
// What the link core asks of its front end (the main window, the command line,
// test recorders). Calls come on the core's thread and return at once.

#include <string>

namespace ps::link {

// The message log: lines are only appended, all cleared, or the last deleted.
class MessageLog {
public:
    virtual ~MessageLog() = default;
    virtual void appendLine(const std::string& line) = 0;
    virtual void clear() = 0;
    virtual void deleteLastLine() = 0;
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
