#include "app/log_memo.h"

#include <memory>

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/error_display.h"
#include "app/log_file.h"

namespace ps::app {

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Progress lines replace one another thousands of times in a firmware
    // update; an undo history of them would only grow.
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #242424; width: 12px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: #5A5A5A; border-radius: 3px; min-height: 24px; margin: 2px; }"
        "QScrollBar::handle:vertical:hover { background: #707070; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, as everywhere else in the window.
    setTabChangesFocus(true);
}

QMenu* LogMemo::createContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Save log"));
    save->setObjectName(QStringLiteral("saveLog"));
    connect(save, &QAction::triggered, this, [this] { guarded([this] { saveLog(); }); });
    return menu;
}

void LogMemo::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(createContextMenu(event->pos()));
    menu->exec(event->globalPos());
}

void LogMemo::saveLog() {
    const QString path = chooseLogFile ? chooseLogFile()
                                       : QFileDialog::getSaveFileName(this, QStringLiteral("Save log"),
                                                                      QStringLiteral("program-software.log"),
                                                                      QStringLiteral("Log file (*.log);;All files (*)"));
    if (path.isEmpty()) return;
    const QStringList all = lines();
    writeLogFile(path, all.isEmpty() ? QString() : all.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void LogMemo::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab writes a tab into the log, Tab having gone to the focus.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        insertPlainText(QStringLiteral("\t"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LogMemo::appendLine(const QString& line) {
    QTextCursor cursor(document());
    appendLine(cursor, line);
    showEnd();
}

void LogMemo::clearLines() { clear(); }

void LogMemo::deleteLastLine() {
    QTextCursor cursor(document());
    deleteLastLine(cursor);
    showEnd();
}

void LogMemo::replaceLastLines(std::size_t deletes, const QStringList& appended) {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Deleting the last line and appending one is writing over the last
    // line's text, whatever the log holds (an empty log is one empty line).
    const bool overwrite = deletes > 0 && !appended.isEmpty();
    for (std::size_t line = overwrite ? 1 : 0; line < deletes; ++line) deleteLastLine(cursor);
    qsizetype next = 0;
    if (overwrite) {
        overwriteLastLine(cursor, appended.first());
        next = 1;
    }
    for (; next < appended.size(); ++next) appendLine(cursor, appended[next]);
    cursor.endEditBlock();
    showEnd();
}

void LogMemo::overwriteLastLine(QTextCursor& cursor, const QString& line) {
    // Only the characters that differ are replaced: a change that stays
    // well inside the line is laid out and drawn as that line alone, where
    // replacing the whole last line redraws the whole log. A firmware
    // update's progress line ("41%", "42%", ...) changes this way all the
    // time.
    const QTextBlock last = document()->lastBlock();
    const QString old = last.text();
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < line.size() && old[prefix] == line[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < line.size() - prefix &&
           old[old.size() - 1 - suffix] == line[line.size() - 1 - suffix]) {
        ++suffix;
    }
    cursor.setPosition(last.position() + prefix);
    cursor.setPosition(last.position() + old.size() - suffix, QTextCursor::KeepAnchor);
    cursor.insertText(line.mid(prefix, line.size() - prefix - suffix));
}

void LogMemo::appendLine(QTextCursor& cursor, const QString& line) {
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
}

void LogMemo::deleteLastLine(QTextCursor& cursor) {
    if (document()->isEmpty()) return;
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    // Take the line break before the last line with it, unless it is the only line.
    if (cursor.block().previous().isValid()) {
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

QStringList LogMemo::lines() const {
    if (document()->isEmpty()) return {};
    QStringList result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        result << block.text();
    }
    return result;
}

void LogMemo::repaintNow() {
    viewport()->repaint();
}

void LogMemo::showEnd() {
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
}

void MemoLog::appendLine(const std::string& line) { memo_.appendLine(QString::fromStdString(line)); }

void MemoLog::clear() { memo_.clearLines(); }

void MemoLog::deleteLastLine() { memo_.deleteLastLine(); }

void MemoLog::replaceLastLines(std::size_t deletes, const std::vector<std::string>& appended) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(appended.size()));
    for (const std::string& line : appended) lines << QString::fromStdString(line);
    memo_.replaceLastLines(deletes, lines);
}

void MemoLog::repaint() { memo_.repaintNow(); }

}  // namespace ps::app
