// The executable itself, always on the simulated adapter: --screenshot
// writes a picture of the main window, --save-sim-state the simulator's state
// at the end, and arguments or state files it cannot use end it before any
// window with a message.

#include <chrono>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "common/version.h"
#include "sim/sim_state.h"
#include "sim/sim_state_json.h"

namespace {

// The result of one child run. finished is true only for a normal exit within the wait, and
// exitCode is read even when finished is false.
struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    QString errors;
    QString output;
};

// Runs the program on the offscreen platform, or with `display` false on
// X11 without any display to connect to.
ProgramRun runProgram(const QStringList& arguments, bool display = true) {
    QProcess process;
    // Starts from this process's environment, so only the platform variables differ from the
    // test's own settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display) {
        // The offscreen platform lets the window be created and drawn without a display server.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // Uses xcb with both display variables removed, so the platform has nothing to connect to.
        // The help and version cases rely on this to show that they never start the GUI.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PS_PROGRAM_SOFTWARE), arguments);
    ProgramRun run;
    // Waits up to 60 s (60000 ms). A timeout or a crash leaves finished false, and the child is
    // then killed.
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) process.kill();
    run.exitCode = process.exitCode();
    // Standard error and standard output are kept apart and decoded with the local 8-bit encoding.
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

// Succeeds only if the file opens for writing and every byte is written. A short write counts as a
// failure.
bool writeFile(const QString& path, const std::string& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(content.data(), static_cast<qint64>(content.size())) == static_cast<qint64>(content.size());
}

// Runs the program twice: once with --simulate alone and once with a state file whose adapter is
// absent. Each run writes a screenshot, and the two pictures are then compared.
TEST(ScreenshotTest, WritesAPictureOfTheWholeWindowWithTheConnectionIndicator) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ps::sim::SimState unplugged;
    // Only present is changed, so the two runs differ in the adapter alone.
    unplugged.adapter.present = false;
    const QString unpluggedState = directory.filePath(QStringLiteral("unplugged.json"));
    ASSERT_TRUE(writeFile(unpluggedState, ps::sim::formatSimState(unplugged)));

    const QString attachedShot = directory.filePath(QStringLiteral("attached.png"));
    const QString unpluggedShot = directory.filePath(QStringLiteral("unplugged.png"));
    const struct {
        QString simulate;
        QString shot;
    } runs[] = {{QStringLiteral("--simulate"), attachedShot},
                {QStringLiteral("--simulate=") + unpluggedState, unpluggedShot}};
    for (const auto& start : runs) {
        const ProgramRun run = runProgram({start.simulate, QStringLiteral("--screenshot"), start.shot});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }

    QImage attached;
    ASSERT_TRUE(attached.load(attachedShot, "PNG"));
    EXPECT_EQ(attached.size(), QSize(748, 636));
    // A drawn window, not an empty surface: many colours.
    QSet<QRgb> colours;
    // Samples every fourth pixel in both directions, about 187 × 159 points for a 748 × 636
    // picture. More than 200 distinct colours are required.
    for (int y = 0; y < attached.height(); y += 4) {
        for (int x = 0; x < attached.width(); x += 4) colours.insert(attached.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 200);
    // The indicator's place shows the other picture without the adapter.
    QImage unpluggedImage;
    ASSERT_TRUE(unpluggedImage.load(unpluggedShot, "PNG"));
    // The same numbers as the imgNoConn and imgConn geometry in the layout table. The two
    // screenshots must differ inside this rectangle.
    const QRect indicator(16, 607, 25, 25);
    EXPECT_NE(attached.copy(indicator), unpluggedImage.copy(indicator));
}

// Loads a state whose configuration byte is 0. The state saved after the run must hold 14 there,
// with the servo block unchanged.
TEST(ScreenshotTest, SavesTheSimulatorStateAsTheRunLeftIt) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // An adapter that was never set up: attaching it sets its configuration byte.
    ps::sim::SimState fresh;
    fresh.adapter.configByte = 0;
    fresh.servo.block[70] = '7';  // a block of its own, not the demo servo's
    const QString input = directory.filePath(QStringLiteral("fresh.json"));
    const QString output = directory.filePath(QStringLiteral("after.json"));
    ASSERT_TRUE(writeFile(input, ps::sim::formatSimState(fresh)));

    const ProgramRun run = runProgram({QStringLiteral("--simulate=") + input, QStringLiteral("--save-sim-state=") + output,
                                       QStringLiteral("--screenshot"), directory.filePath(QStringLiteral("shot.png"))});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const ps::sim::SimState saved = ps::sim::loadSimStateFile(output.toStdString());
    EXPECT_EQ(saved.adapter.configByte, 14);
    // Comparing the whole block shows that the run used the given file rather than the demo servo,
    // and that the block came back unchanged.
    EXPECT_EQ(saved.servo.block, fresh.servo.block);
}

// Each case runs the program with input it cannot serve. It requires the given exit code, and the
// given message as a substring of standard error.
TEST(ScreenshotTest, ArgumentsThatCannotBeServedEndTheProgram) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString malformedState = directory.filePath(QStringLiteral("malformed.json"));
    ASSERT_TRUE(writeFile(malformedState, R"({"servo": {"familyByte": "three"}})"));
    const QString shot = directory.filePath(QStringLiteral("shot.png"));
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {"unwritable screenshot",
         {QStringLiteral("--simulate"), QStringLiteral("--screenshot"), directory.filePath(QStringLiteral("no/such/dir/x.png"))},
         1, "cannot write the screenshot"},
        {"unwritable simulator state",
         {QStringLiteral("--simulate"), QStringLiteral("--screenshot"), shot,
          QStringLiteral("--save-sim-state=") + directory.filePath(QStringLiteral("no/such/dir/state.json"))},
         1, "no/such/dir/state.json"},
        {"malformed simulator state", {QStringLiteral("--simulate=") + malformedState}, 2, "servo.familyByte"},
        {"missing simulator state", {QStringLiteral("--simulate=") + directory.filePath(QStringLiteral("none.json"))}, 2,
         "none.json"},
        {"state saved without a simulator", {QStringLiteral("--save-sim-state=") + directory.filePath(QStringLiteral("s.json"))},
         2, "--save-sim-state needs --simulate"},
        {"screenshot without a file", {QStringLiteral("--screenshot")}, 2, "Missing value after '--screenshot'"},
        {"screenshot with an empty name", {QStringLiteral("--screenshot=")}, 2, "--screenshot needs a file name"},
        {"unknown option", {QStringLiteral("--frobnicate")}, 2, "Unknown option 'frobnicate'"},
        {"file of another kind", {QStringLiteral("servo.txt")}, 2,
         "servo.txt is neither a configuration file (.svo) nor a firmware file (.sfw)"},
        {"second file", {QStringLiteral("servo.svo"), QStringLiteral("new.sfw")}, 2, "unknown argument: new.sfw"},
        {"help", {QStringLiteral("--help")}, 0, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const ProgramRun run = runProgram(test.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, test.exitCode);
        // An empty message is contained in any text, so the help case checks only its exit code of
        // 0.
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(test.message))) << run.errors.toStdString();
    }
}

// What the start-up benchmark reads: the program ends by itself at its first
// frame and names that moment on the monotonic clock (the clock this process
// reads as std::chrono::steady_clock), which lies within the run, with its
// processor time and peak memory until then.
TEST(ScreenshotTest, QuitAfterFirstFrameNamesTheMomentOfTheFrame) {
    // Nanoseconds since steady_clock's epoch, the scale in which the program's first-frame value
    // is compared.
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    for (const QStringList& arguments : {QStringList{QStringLiteral("--quit-after-first-frame")},
                                         QStringList{QStringLiteral("--simulate"), QStringLiteral("--quit-after-first-frame")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // started and ended bracket the whole child run, so a frame time between them falls within
        // that run.
        const long long started = now();
        const ProgramRun run = runProgram(arguments);
        const long long ended = now();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("\\Afirst-frame ([0-9]+) cpu-us ([0-9]+) max-rss-kb ([0-9]+)\n\\z"))
                .match(run.output);
        ASSERT_TRUE(line.hasMatch()) << run.output.toStdString();
        const long long frame = line.captured(1).toLongLong();
        EXPECT_GT(frame, started);
        EXPECT_LT(frame, ended);
        // A window's process has used some processor time and holds at least
        // a few megabytes by then, and no more time than the run took.
        EXPECT_GT(line.captured(2).toLongLong(), 0);
        // The processor time is in microseconds, while the bracket is in nanoseconds. Dividing by
        // 1000 gives elapsed microseconds, and the factor 4 allows up to four times that. For
        // example, a 2 s run permits less than 8,000,000 µs.
        EXPECT_LT(line.captured(2).toLongLong(), (ended - started) / 1000 * 4);
        // The peak memory must exceed 4 × 1024 KB, that is, 4 MiB.
        EXPECT_GT(line.captured(3).toLongLong(), 4 * 1024);
    }
}

TEST(ScreenshotTest, HelpAndVersionNeedNoDisplay) {
    // The expected version line, built from ps::kVersion and ending in a newline.
    const QString version = QStringLiteral("program-software %1\n").arg(QLatin1String(ps::kVersion));
    const struct {
        QStringList arguments;
        QString printed;
    } cases[] = {
        {{QStringLiteral("--help")}, QStringLiteral("Usage: program-software [options] [FILE]")},
        {{QStringLiteral("-h")}, QStringLiteral("--version")},
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("-v")}, version},
        {{QStringLiteral("--simulate"), QStringLiteral("--version")}, version},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.arguments.join(QLatin1Char(' ')).toStdString());
        // These options must finish without the GUI platform, which cannot connect in this
        // setting.
        const ProgramRun run = runProgram(test.arguments, /*display=*/false);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.output.contains(test.printed)) << run.output.toStdString();
        // Standard error must stay empty, so the run reports nothing there, not even a warning.
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    }
}

}  // namespace
