// The value labels beside the track bars: texts per position, run only on a
// change of position, and the user's decimal separator.

#include <QLocale>
#include <QSlider>

#include "app/track_bar.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

// One table row: which track bar to move, which label it writes, the position to set, and the
// exact text expected after the move.
struct LabelCase {
    const char* bar;
    const char* label;
    int position;
    const char* text;
};

const LabelCase kLabelCases[] = {
    {"rztrAngle", "lbl2", 1, "Servo Angle: 1"},
    {"rztrAngle", "lbl2", 255, "Servo Angle: 255"},
    {"rztrNeutral", "lbl6", -5, "Servo Neutral: -5"},
    {"rztrNeutral", "lbl6", 0, "Servo Neutral: 0"},
    {"rztrNeutral", "lbl6", 127, "Servo Neutral: 127"},
    {"rztrDamping", "lbl4", 600, "Damping Factor: 600"},
    {"rztrPWM", "lbl3", 100, "PWM Power: 39.2 %"},
    {"rztrPWM", "lbl3", 128, "PWM Power: 50.2 %"},
    {"rztrPWM", "lbl3", 255, "PWM Power: 100.0 %"},
    {"rztrSensi", "lbl5", 0, "Sensitivity: Ultra High"},
    {"rztrSensi", "lbl5", 1, "Sensitivity: High"},
    {"rztrSensi", "lbl5", 2, "Sensitivity: Midium"},
    {"rztrSensi", "lbl5", 3, "Sensitivity: Low"},
    {"rztrPPM", "lbl1", 0, "PPM Range: 500~2500 us"},
    {"rztrPPM", "lbl1", 1, "PPM Range: 900~2100 us"},
    {"rztrPPM", "lbl1", 2, "PPM Range: 1100~1900 us"},
    {"rztr3", "lbl13", 100, "PWM Power: 39.2 %"},
    {"rztr3", "lbl13", 255, "PWM Power: 100.0 %"},
    {"rztr2", "lbl12", 0, "ProPTL: 0.0 s"},
    {"rztr2", "lbl12", 1, "ProPTL: 0.1 s"},
    {"rztr2", "lbl12", 60, "ProPTL: 6.0 s"},
    {"rztr2", "lbl12", 255, "ProPTL: 25.5 s"},
};

TEST_F(WindowTest, EachTrackBarWritesItsValueLabel) {
    for (const LabelCase& row : kLabelCases) {
        SCOPED_TRACE(std::string(row.bar) + " at " + std::to_string(row.position));
        auto* bar = child<QSlider>(row.bar);
        ASSERT_NE(bar, nullptr);
        // Come from another position, so that the target is a change.
        bar->setValue(row.position == bar->minimum() ? bar->maximum() : bar->minimum());
        bar->setValue(row.position);
        // The handlers run through the event loop, so the label is read only after settle() has
        // processed what the move posted.
        settle();
        EXPECT_EQ(labelText(row.label), QString::fromLatin1(row.text));
    }
    // The PPM range bar stays hidden whatever happens to it.
    EXPECT_TRUE(form->rztrPPM->isHidden());
    // lbl1 belongs to the PPM range bar and stays hidden too, even though its text is still
    // written above.
    EXPECT_TRUE(form->lbl1->isHidden());
}

// Six labels show texts worked out from the bars' start positions, such as angle 22 and PWM 100
// (39.2 %); lbl13 and lbl12 keep their bare design captions until their bars first change.
TEST_F(WindowTest, StartUpFillsSixLabelsAndLeavesTheFamilyBCaptions) {
    const struct {
        const char* label;
        const char* text;
    } labels[] = {
        {"lbl1", "PPM Range: 500~2500 us"}, {"lbl2", "Servo Angle: 22"},  {"lbl3", "PWM Power: 39.2 %"},
        {"lbl4", "Damping Factor: 50"},     {"lbl5", "Sensitivity: High"}, {"lbl6", "Servo Neutral: 0"},
        {"lbl13", "PWM Power:"},            {"lbl12", "ProPTL:"},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.label);
        EXPECT_EQ(labelText(label.label), QString::fromLatin1(label.text));
    }
}

TEST_F(WindowTest, HandlerRunsOnlyWhenThePositionChanges) {
    form->lbl2->setText(QStringLiteral("untouched"));
    form->rztrAngle->setValue(22);  // the position it has
    settle();
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("untouched"));

    form->rztrAngle->setValue(300);  // limited to the range

    settle();
    // 300 is clamped to the maximum 255, which differs from 22, so the handler runs.
    EXPECT_EQ(form->rztrAngle->value(), 255);
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("Servo Angle: 255"));

    form->lbl2->setText(QStringLiteral("untouched"));
    form->rztrAngle->setValue(256);  // limited to 255 again: no change
    settle();
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("untouched"));

    form->rztrAngle->setValue(0);

    settle();
    // The angle bar's minimum is 1, so 0 is clamped to 1; that is a change from 255, so the label
    // is rewritten.
    EXPECT_EQ(form->rztrAngle->value(), 1);
    EXPECT_EQ(form->lbl2->text(), QStringLiteral("Servo Angle: 1"));
}

TEST_F(WindowTest, FirstDragOfRztr3ReplacesItsDesignCaption) {
    EXPECT_EQ(form->lbl13->text(), QStringLiteral("PWM Power:"));
    form->rztr3->setFocus();
    // One step up from 100 gives 101, and 101/255 = 0.396 shows as 39.6 %, which replaces the
    // caption on this first change.
    form->rztr3->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // as a key press does
    settle();
    EXPECT_EQ(form->lbl13->text(), QStringLiteral("PWM Power: 39.6 %"));
}

TEST_F(WindowTest, FractionsUseTheSeparatorOfTheLocaleAtCreation) {
    // Resets the default to C even when the test stops early, since every other test expects the C
    // locale.
    struct RestoreLocale {
        ~RestoreLocale() { QLocale::setDefault(QLocale::c()); }
    } restore;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The window is created after the German default is set, so it takes the comma as its
    // separator.
    createWindow(noAdapter());
    EXPECT_EQ(form->lbl3->text(), QStringLiteral("PWM Power: 39,2 %"));
    // A later change of the locale does not change the window's separator.
    QLocale::setDefault(QLocale::c());
    form->rztrPWM->setValue(128);
    form->rztr2->setValue(1);
    form->rztr3->setValue(101);
    settle();
    // 128/255 still shows with a comma, because the window keeps the separator it got at creation.
    EXPECT_EQ(form->lbl3->text(), QStringLiteral("PWM Power: 50,2 %"));
    EXPECT_EQ(form->lbl12->text(), QStringLiteral("ProPTL: 0,1 s"));
    EXPECT_EQ(form->lbl13->text(), QStringLiteral("PWM Power: 39,6 %"));
}

}  // namespace
}  // namespace ps::app::test
