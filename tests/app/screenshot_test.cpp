// The executable itself: --screenshot writes a picture of the main window,
// and arguments it does not know end it with a usage message.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    QString errors;
};

ProgramRun runProgram(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PS_PROGRAM_SOFTWARE), arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) process.kill();
    run.exitCode = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(ScreenshotTest, WritesAPictureOfTheWholeWindow) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString file = directory.filePath(QStringLiteral("shot.png"));
    const ProgramRun run = runProgram({QStringLiteral("--screenshot"), file});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();

    QImage image;
    ASSERT_TRUE(image.load(file, "PNG"));
    EXPECT_EQ(image.size(), QSize(748, 636));
    // A drawn window, not an empty surface: many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 200);
}

TEST(ScreenshotTest, ArgumentsThatCannotBeServedEndTheProgram) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {"unwritable screenshot", {QStringLiteral("--screenshot"), directory.filePath(QStringLiteral("no/such/dir/x.png"))},
         1, "cannot write the screenshot"},
        {"screenshot without a file", {QStringLiteral("--screenshot")}, 2, "--screenshot needs a file name"},
        {"unknown argument", {QStringLiteral("--frobnicate")}, 2, "unknown argument: --frobnicate"},
        {"help", {QStringLiteral("--help")}, 0, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const ProgramRun run = runProgram(test.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, test.exitCode);
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(test.message))) << run.errors.toStdString();
    }
}

}  // namespace
