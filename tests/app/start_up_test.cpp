// The window as start-up leaves it: log, indicators, information labels,
// active pages, position, fonts and colours of the creation handler.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QtTest/QTest>

#include "app/font_substitutions.h"
#include "app/artwork.h"
#include "app/image_button.h"
#include "app/log_memo.h"
#include "app/page_control.h"
#include "app/picture.h"
#include "app/screen_fit.h"
#include "app/spin_edit.h"
#include "app/timer.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

TEST_F(WindowTest, LogHoldsExactlyTheVersionLine) {
    EXPECT_EQ(form->cxm1->lines(), QStringList{QStringLiteral("V0.147")});
    EXPECT_EQ(form->cxm1->toPlainText(), QStringLiteral("V0.147"));
}

TEST_F(WindowTest, WindowIsBorderlessFixedSizeAtItsStartPosition) {
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->size(), QSize(748, 636));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // At 200, 200 where the window fits on the screen; the test screen is
    // 800 x 800, so it is moved left and up just enough.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->pos(), positionOnScreen(QRect(QPoint(200, 200), form->size()), available));
    EXPECT_TRUE(available.contains(form->frameGeometry()));
    EXPECT_EQ(form->pos(), QPoint(52, 164));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Program Software"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Program Software"));
}

TEST(ScreenFitTest, KeepsThePositionWhereTheWindowFitsAndMovesItJustEnoughElsewhere) {
    const QSize window(748, 636);
    const struct {
        const char* what;
        QRect available;
        QPoint position;
    } cases[] = {
        {"full HD", QRect(0, 0, 1920, 1040), QPoint(200, 200)},
        {"1366 x 768 with a panel", QRect(0, 0, 1366, 740), QPoint(200, 104)},
        {"2560 x 1600 at scale 2", QRect(0, 0, 1280, 770), QPoint(200, 134)},
        {"panel at the left", QRect(64, 0, 1302, 768), QPoint(200, 132)},
        {"narrow screen", QRect(0, 0, 800, 1000), QPoint(52, 200)},
        {"screen smaller than the window", QRect(0, 0, 640, 480), QPoint(0, 0)},
        {"second screen to the right", QRect(1920, 0, 1280, 1024), QPoint(1920, 200)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const QPoint position = positionOnScreen(QRect(QPoint(200, 200), window), row.available);
        EXPECT_EQ(position, row.position);
        if (row.available.width() >= window.width() && row.available.height() >= window.height()) {
            EXPECT_TRUE(row.available.contains(QRect(position, window)));
        }
    }
}

TEST_F(WindowTest, NotConnectedIndicatorShowsAtLeft16) {
    EXPECT_FALSE(form->imgNoConn->isHidden());
    EXPECT_TRUE(form->imgConn->isHidden());
    EXPECT_EQ(form->imgNoConn->geometry(), QRect(16, 607, 25, 25));
}

TEST_F(WindowTest, ShowConnectionLeavesExactlyOneIndicatorAtLeft16) {
    for (bool connected : {true, true, false, false, true, false}) {
        SCOPED_TRACE(connected);
        form->showConnection(connected);
        Picture* shown = connected ? form->imgConn : form->imgNoConn;
        Picture* other = connected ? form->imgNoConn : form->imgConn;
        EXPECT_FALSE(shown->isHidden());
        EXPECT_TRUE(other->isHidden());
        EXPECT_EQ(shown->pos(), QPoint(16, 607));
    }
}

TEST_F(WindowTest, InformationLabelsShowTheirBareCaptions) {
    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"cxlblServoName", "Servo: "}, {"cxlblManuf", "Production: "}, {"cxlblFirm", "Version: "},
        {"cxlbl5", "Servo: "},         {"cxlbl6", "Production: "},     {"cxlbl7", "Version: "},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.name);
        EXPECT_EQ(labelText(label.name), QString::fromLatin1(label.text));
    }
}

TEST_F(WindowTest, SetInfoLabelWritesTheNamedLabel) {
    using ps::link::InfoLabel;
    const struct {
        InfoLabel label;
        const char* name;
    } rows[] = {
        {InfoLabel::ServoNameA, "cxlblServoName"}, {InfoLabel::ProductionA, "cxlblManuf"},
        {InfoLabel::VersionA, "cxlblFirm"},        {InfoLabel::ServoNameB, "cxlbl5"},
        {InfoLabel::ProductionB, "cxlbl6"},        {InfoLabel::VersionB, "cxlbl7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("Servo: AB 12 ") + row.name;
        form->setInfoLabel(row.label, text);
        EXPECT_EQ(labelText(row.name), QString::fromStdString(text));
        // Auto-sized: the whole text fits.
        const QLabel* label = child<QLabel>(row.name);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

TEST_F(WindowTest, DesignPagesAreActiveAndTabStripsHidden) {
    EXPECT_EQ(form->cxpgcntrl2->activePage(), form->cxtbsht5);
    EXPECT_EQ(form->cxpgcntrl1->activePage(), form->cxtbsht1);
    EXPECT_FALSE(form->cxpgcntrl1->tabsVisible());
    EXPECT_FALSE(form->cxpgcntrl2->tabsVisible());
    // With the strips hidden each page begins at the top of its control and fills it.
    EXPECT_EQ(form->cxtbsht5->mapTo(form->cxpgcntrl2, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(form->cxtbsht5->size(), QSize(760, 673));
    EXPECT_EQ(form->cxtbsht1->mapTo(form->cxpgcntrl1, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(form->cxtbsht1->size(), QSize(761, 353));
    // The footer follows the grown page's bottom; the backgrounds fill their pages.
    EXPECT_EQ(form->img2->geometry(), QRect(0, 600, 760, 73));
    EXPECT_EQ(form->img4->geometry(), QRect(0, 0, 761, 353));
    EXPECT_EQ(form->img9->geometry(), QRect(0, 0, 761, 353));
}

TEST_F(WindowTest, PollTimerIsStoppedAt300Milliseconds) {
    EXPECT_EQ(form->tmr1->interval(), 300);
    EXPECT_FALSE(form->pollTimer().isActive());
    form->pollTimer().start();
    EXPECT_TRUE(form->tmr1->isActive());
    form->pollTimer().stop();
    EXPECT_FALSE(form->tmr1->isActive());
}

TEST_F(WindowTest, CreationHandlerSetsFontsAndColours) {
    // The page's label font (cxlbl1's) goes to the value labels, the level
    // labels and the check boxes, colour included.
    for (const char* name : {"lbl2", "lbl6", "lbl3", "lbl4", "lbl5", "lbl7", "lbl8", "lbl9", "lbl10", "ckOLpro",
                             "ckSoftStart", "ckInv", "ckNB", "ckSSR"}) {
        SCOPED_TRACE(name);
        const QWidget* widget = child(name);
        // Arial, or the installed font that stands in for it.
        EXPECT_EQ(QFontInfo(widget->font()).family(), QFontInfo(QFont(QStringLiteral("Arial"))).family());
        EXPECT_EQ(widget->font().pixelSize(), 15);
        EXPECT_TRUE(widget->font().bold());
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    // The servo name's font goes to the production and version labels.
    for (const char* name : {"cxlblManuf", "cxlblFirm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(child(name)->font(), form->cxlblServoName->font());
        EXPECT_TRUE(child(name)->font().bold());
    }
    // The hidden PPM label keeps the window's font.
    EXPECT_EQ(form->lbl1->font().pixelSize(), 11);
    for (const char* name : {"edtL2Time", "edtL3Time", "edtL1PWM", "edtL2PWM", "edtL3PWM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(child(name)->font(), form->edtL1Time->font());
    }
    EXPECT_EQ(form->rzpnl1->palette().color(QPalette::Window), QColor(0x23, 0x18, 0x15));
    EXPECT_EQ(form->cxm1->palette().color(QPalette::Base), QColor(0x2A, 0x2A, 0x2A));
    EXPECT_EQ(form->cxhyprlnkdt1->palette().color(QPalette::Window), QColor(0x48, 0x51, 0x57));
}

TEST_F(WindowTest, SubstitutesResolveToInstalledFonts) {
    const struct {
        const char* asked;
        const char* resolved;
    } fonts[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Agency FB", "Liberation Sans Narrow"},
        {"Arial Narrow", "Liberation Sans Narrow"},
    };
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.asked);
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(font.asked))).family(), QString::fromLatin1(font.resolved));
        // The window names the installed family itself.
        EXPECT_EQ(installedFamily(QString::fromLatin1(font.asked)), QString::fromLatin1(font.resolved));
    }
    EXPECT_EQ(installedFamily(QStringLiteral("No Such Family")), QStringLiteral("No Such Family"));
}

}  // namespace
}  // namespace ps::app::test

namespace ps::app::test {
namespace {

TEST_F(WindowTest, PicturesAreDrawnWhenFirstShownAtTheirShownSizeAndOnce) {
    // Nothing is drawn before the window shows.
    for (Picture* picture : {form->img1, form->img2, form->img4, form->img9, form->imgConn, form->imgNoConn}) {
        EXPECT_FALSE(picture->isDrawn()) << picture->objectName().toStdString();
    }
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->grab();  // paints everything visible
    for (Picture* picture : {form->img1, form->img2, form->img4, form->imgNoConn}) {
        EXPECT_TRUE(picture->isDrawn()) << picture->objectName().toStdString();
    }
    // Hidden: the FamilyB page, the connected lamp, the hidden images.
    EXPECT_FALSE(form->img9->isDrawn());
    EXPECT_FALSE(form->imgConn->isDrawn());
    EXPECT_FALSE(form->img3->isDrawn());
    EXPECT_FALSE(form->imgRead->isDrawn());
    EXPECT_FALSE(form->vgbckgrndBackground1->isDrawn());

    // The indicator and the stretched page background at the size shown,
    // in device pixels, not 512 x 512 scaled down on every paint.
    const qreal ratio = form->devicePixelRatioF();
    for (Picture* picture : {form->imgNoConn, form->img4}) {
        const QPixmap drawn = picture->picture();
        EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(picture->size())) << picture->objectName().toStdString();
        EXPECT_EQ(drawn.devicePixelRatio(), ratio);
    }
    form->showEditorPage(params::EditorPage::FamilyB);
    form->grab();
    EXPECT_TRUE(form->img9->isDrawn());
    // Unscaled from the top left: only the part of the 760 x 370 picture the page shows.
    EXPECT_EQ(form->img9->picture().deviceIndependentSize(), QSizeF(form->img9->size().boundedTo(QSize(760, 370))));
}

TEST(PictureTest, DrawsOnceAndAgainOnlyForANewSizeOrPixelRatio) {
    int draws = 0;
    Picture picture;
    picture.resize(25, 25);
    picture.setPicture(
        [&](QSize size, qreal ratio) {
            ++draws;
            return artwork::connectedIndicator(size, ratio);
        },
        Picture::Drawing::Stretched);
    picture.grab();
    picture.grab();
    picture.update();
    picture.grab();
    EXPECT_EQ(draws, 1);
    picture.resize(30, 30);
    picture.grab();
    EXPECT_EQ(draws, 2);

    // A ratio of 2 gives twice the device pixels for the same logical size.
    const QImage sharp = artwork::connectedIndicator(QSize(25, 25), 2.0);
    EXPECT_EQ(sharp.size(), QSize(50, 50));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(25, 25));
}

TEST(PictureTest, DrawnAheadOnAnotherThreadAndShownUnlessTheSizeChanged) {
    std::atomic<int> draws{0};
    std::atomic<int> guiDraws{0};
    const std::thread::id gui = std::this_thread::get_id();
    const auto source = [&](QSize size, qreal ratio) {
        ++draws;
        if (std::this_thread::get_id() == gui) ++guiDraws;
        return artwork::connectedIndicator(size, ratio);
    };
    Picture ahead;
    ahead.resize(25, 25);
    ahead.setPicture(source, Picture::Drawing::Stretched);
    ahead.drawAhead();
    ahead.grab();
    ahead.grab();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(guiDraws, 0);
    EXPECT_EQ(ahead.picture().toImage(), artwork::connectedIndicator(QSize(25, 25), ahead.devicePixelRatioF()));

    // Resized before its first paint: drawn anew at the size it shows.
    guiDraws = 0;
    Picture resized;
    resized.resize(25, 25);
    resized.setPicture(source, Picture::Drawing::Stretched);
    resized.drawAhead();
    resized.resize(30, 30);
    resized.grab();
    EXPECT_EQ(guiDraws, 1);
    EXPECT_EQ(resized.picture().deviceIndependentSize(), QSizeF(30, 30));
}

// A picture drawn ahead and then not wanted (a new size, a new source) is
// still waited for: its source may use what goes with the window, and the
// drawing thread outlives the application object.
TEST(PictureTest, APictureDrawnAheadAndThrownAwayIsDoneBeforeItsWidgetGoes) {
    for (const bool newSource : {false, true}) {
        SCOPED_TRACE(newSource ? "new source" : "new size");
        auto finished = std::make_shared<std::atomic<bool>>(false);
        const auto slow = [finished](QSize size, qreal ratio) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            *finished = true;
            return artwork::connectedIndicator(size, ratio);
        };
        {
            Picture picture;
            picture.resize(25, 25);
            picture.setPicture(slow, Picture::Drawing::Stretched);
            picture.drawAhead();
            if (newSource) {
                picture.setPicture([](QSize size, qreal ratio) { return artwork::connectedIndicator(size, ratio); },
                                   Picture::Drawing::Stretched);
            } else {
                picture.resize(30, 30);
            }
            picture.grab();
        }
        EXPECT_TRUE(*finished);
    }
}

}  // namespace
}  // namespace ps::app::test
