#pragma once
// The message log memo: a list of text lines, appended at the end, cleared,
// or shortened by its last line. No limit on the number of lines; nothing is
// written to a file. The user may edit the text (the memo is not read-only).
// An empty memo holds no lines, so appending "" to it leaves it empty.
// The vertical scroll bar is always shown; lines wrap at the memo's width.
// Tab moves the focus on; Ctrl+Tab types a tab. Its context menu has the
// usual Copy and Select All, and "Save log", which writes the whole log to a
// file the user chooses.
//
// MemoLog presents the memo to the link core as its MessageLog.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QStringList>

#include "link/front_end.h"

class QMenu;
class QTextCursor;

namespace ps::app {

class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogMemo(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    void clearLines();
    void deleteLastLine();
    // Takes `deletes` lines from the end, then appends `appended`, as one
    // change of the text (laid out and drawn once), the way deleteLastLine
    // and appendLine one after the other leave it.
    void replaceLastLines(std::size_t deletes, const QStringList& appended);
    QStringList lines() const;
    // Draws the memo now, for commands that keep the thread busy.
    void repaintNow();

    // The context menu at `position` (viewport pixels); the caller owns it.
    QMenu* createContextMenu(const QPoint& position);
    // Asks for a file and writes the log to it, one line per line, ending
    // with a line break; nothing when the user cancels. A file that cannot
    // be written is an error for the standard error display.
    void saveLog();
    // How the file is chosen; tests replace it. The default is a save dialog.
    // An empty name means cancelled.
    std::function<QString()> chooseLogFile;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showEnd();
    void appendLine(QTextCursor& cursor, const QString& line);
    void deleteLastLine(QTextCursor& cursor);
    void overwriteLastLine(QTextCursor& cursor, const QString& line);
};

class MemoLog : public ps::link::MessageLog {
public:
    explicit MemoLog(LogMemo& memo) : memo_(memo) {}

    // Lines are UTF-8.
    void appendLine(const std::string& line) override;
    void clear() override;
    void deleteLastLine() override;
    void replaceLastLines(std::size_t deletes, const std::vector<std::string>& appended) override;
    void repaint() override;

private:
    LogMemo& memo_;
};

}  // namespace ps::app
