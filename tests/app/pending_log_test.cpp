// The worker's gathered log changes end in the same log as the changes made
// one by one: every sequence of up to five changes (two different lines,
// delete, clear), on logs that start empty, with one line or with two, into
// the window's own log widget.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>

#include "app/log_memo.h"
#include "app/pending_log.h"

namespace ps::app::test {
namespace {

enum class Change { AppendA, AppendEmpty, Delete, Clear };

void apply(Change change, link::MessageLog& log) {
    switch (change) {
        case Change::AppendA: log.appendLine("A"); break;
        case Change::AppendEmpty: log.appendLine(""); break;
        case Change::Delete: log.deleteLastLine(); break;
        case Change::Clear: log.clear(); break;
    }
}

void gather(Change change, PendingLog& pending) {
    switch (change) {
        case Change::AppendA: pending.appendLine("A"); break;
        case Change::AppendEmpty: pending.appendLine(""); break;
        case Change::Delete: pending.deleteLastLine(); break;
        case Change::Clear: pending.clear(); break;
    }
}

QStringList lines(const LogMemo& memo) { return memo.lines(); }

TEST(PendingLogTest, GatheredChangesLeaveTheLogAsChangesOneByOne) {
    const std::vector<QStringList> starts{{}, {QStringLiteral("first")}, {QStringLiteral("first"), QStringLiteral("second")}};
    constexpr int kKinds = 4;
    int sequences = 0;
    for (const QStringList& start : starts) {
        for (int length = 0; length <= 5; ++length) {
            int count = 1;
            for (int step = 0; step < length; ++step) count *= kKinds;
            for (int code = 0; code < count; ++code) {
                std::vector<Change> changes;
                for (int step = 0, rest = code; step < length; ++step, rest /= kKinds) {
                    changes.push_back(static_cast<Change>(rest % kKinds));
                }
                LogMemo oneByOne;
                LogMemo gathered;
                for (LogMemo* memo : {&oneByOne, &gathered}) {
                    for (const QString& line : start) memo->appendLine(line);
                }
                MemoLog oneByOneLog(oneByOne);
                MemoLog gatheredLog(gathered);
                PendingLog pending;
                for (const Change change : changes) {
                    apply(change, oneByOneLog);
                    gather(change, pending);
                }
                pending.applyTo(gatheredLog);
                ASSERT_EQ(lines(gathered), lines(oneByOne))
                    << "start " << start.join(QLatin1Char('|')).toStdString() << ", sequence " << code
                    << " of length " << length;
                ++sequences;
            }
        }
    }
    EXPECT_EQ(sequences, 3 * (1 + 4 + 16 + 64 + 256 + 1024));
}

TEST(PendingLogTest, AProgressLineRewrittenManyTimesIsOneDeleteAndOneAppend) {
    // What a firmware update does for every step; the GUI thread then makes
    // two changes however many steps came meanwhile.
    struct Counting : link::MessageLog {
        int appends = 0;
        int deletes = 0;
        void appendLine(const std::string&) override { ++appends; }
        void clear() override {}
        void deleteLastLine() override { ++deletes; }
    } log;
    PendingLog pending;
    for (int step = 0; step < 1000; ++step) {
        pending.deleteLastLine();
        pending.appendLine("Update " + std::to_string(step));
    }
    pending.applyTo(log);
    EXPECT_EQ(log.deletes, 1);
    EXPECT_EQ(log.appends, 1);
}

// During a firmware update the progress line is written over a hundred times:
// each time the log redraws that line, not all of its lines.
TEST(PendingLogTest, AProgressStepRedrawsOnlyTheLastLine) {
    struct PaintedAreas : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } areas;
    LogMemo memo;
    memo.resize(400, 130);
    for (int line = 0; line < 4; ++line) memo.appendLine(QStringLiteral("Earlier line %1").arg(line));
    memo.appendLine(QStringLiteral("9%"));
    memo.show();
    QCoreApplication::processEvents();
    memo.viewport()->installEventFilter(&areas);
    MemoLog log(memo);
    for (const char* progress : {"10%", "11%", "19%", "20%", "99%", "100%"}) {
        SCOPED_TRACE(progress);
        PendingLog pending;
        pending.deleteLastLine();
        pending.appendLine(progress);
        pending.applyTo(log);
        areas.painted = QRegion();
        QCoreApplication::processEvents();
        const QRect lastLine = memo.cursorRect(QTextCursor(memo.document()->lastBlock()));
        EXPECT_FALSE(areas.painted.isEmpty());
        EXPECT_LE(areas.painted.boundingRect().top(), lastLine.top());
        EXPECT_GE(areas.painted.boundingRect().top(), lastLine.top() - lastLine.height());
        EXPECT_EQ(memo.lines().last(), QString::fromLatin1(progress));
    }
}

}  // namespace
}  // namespace ps::app::test
