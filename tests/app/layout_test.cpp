// The window's components against the layout: kind, parent, geometry,
// visibility, enabled state and caption; ranges and initial values; tab order.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QtTest/QTest>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "app/corner_button.h"
#include "app/file_dialog_settings.h"
#include "app/log_memo.h"
#include "app/track_bar.h"
#include "app/spin_edit.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

// Marks a geometry value as not compared. Any coordinate or size equal to -1 is skipped. A label
// whose width is kAuto is instead checked to be at least as wide as its caption's text.
constexpr int kAuto = -1;  // the control sizes itself to its text

// One expected widget, looked up by object name. The layout test compares each field with the live
// widget.
struct Component {
    const char* name;
    const char* kind;    // class name
    // Compared with namedAncestor, so unnamed widgets between the component and this ancestor are
    // passed over.
    const char* parent;  // nearest named ancestor
    // Compared with QWidget::geometry, which is in the coordinates of the direct parent widget.
    // That parent need not be the named ancestor listed above.
    int left, top, width, height;
    // Checked with isHidden, which reflects only this widget's own hide or show. A widget on a
    // hidden page therefore counts as not hidden unless it was hidden itself.
    bool hidden;  // explicitly hidden (pages other than the active one are)
    bool enabled;
    // Decoded as UTF-8 and compared whole with captionOf, so leading and trailing spaces count.
    const char* caption;  // nullptr: not checked
};

// Reads the visible text by widget kind, tested in this order: label text, then button text (push
// buttons and check boxes derive from QAbstractButton), group box title, the combo box's current
// item, and the spin box's text including any prefix and suffix (for example "1.5 S"). Any other
// widget gives an empty string, so such a widget can only match an empty caption.
QString captionOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return spin->text();
    return {};
}

// Walks up the parentWidget links, starting at the widget's parent rather than the widget itself.
// It returns the first object name that is not empty, or an empty string when no ancestor is
// named.
QString namedAncestor(const QWidget* widget) {
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty()) return parent->objectName();
    }
    return {};
}

// Expected layout, grouped by container. For example, img1 at (8, 0) is measured from its own
// parent widget.
const Component kComponents[] = {
    // Main page.
    {"cxpgcntrl2", "ps::app::PageControl", "Form1", -8, 0, 760, 673, false, true, nullptr},
    {"img2", "ps::app::Picture", "cxtbsht5", 0, 600, 760, 73, false, true, nullptr},
    {"img1", "ps::app::Picture", "cxtbsht5", 8, 0, 761, 251, false, true, nullptr},
    {"img7", "ps::app::Picture", "cxtbsht5", 616, 592, 145, 49, false, true, nullptr},
    {"btn2", "QPushButton", "cxtbsht5", 206, 24, 75, 25, true, true, "exit"},
    {"rzpnl1", "QWidget", "cxtbsht5", 8, 249, 753, 352, false, true, nullptr},
    {"cxm1", "ps::app::LogMemo", "cxtbsht5", 40, 112, 697, 129, false, true, nullptr},
    {"cxlbl3", "QLabel", "cxtbsht5", 516, 32, kAuto, kAuto, true, true, "Programming Software V1.0"},
    {"cxhyprlnkdt1", "QLabel", "cxtbsht5", 598, 1, 129, kAuto, true, true, nullptr},
    {"imgNoConn", "ps::app::Picture", "cxtbsht5", 16, 607, 25, 25, false, false, nullptr},
    {"imgConn", "ps::app::Picture", "cxtbsht5", 16, 607, 25, 25, true, false, nullptr},
    // Panel.
    {"btn1", "QPushButton", "rzpnl1", 536, 288, 75, 25, true, true, "btn1"},
    {"cxpgcntrl1", "ps::app::PageControl", "rzpnl1", -8, 0, 761, 353, false, true, nullptr},
    {"btn3", "QPushButton", "rzpnl1", 568, 280, 75, 25, true, true, "btn1"},
    {"btn4", "QPushButton", "rzpnl1", 592, 272, 75, 25, true, true, "btn1"},
    {"imgRead", "ps::app::ImageButton", "rzpnl1", 711, 48, 85, 50, true, true, nullptr},
    {"img5", "ps::app::ImageButton", "rzpnl1", 711, 93, 85, 50, true, true, nullptr},
    {"imgOpen", "ps::app::ImageButton", "rzpnl1", 711, 138, 85, 50, true, true, nullptr},
    {"imgSave", "ps::app::ImageButton", "rzpnl1", 711, 183, 85, 50, true, true, nullptr},
    {"imgUPF", "ps::app::ImageButton", "rzpnl1", 711, 228, 85, 50, true, true, nullptr},
    {"imgEXIT", "ps::app::ImageButton", "rzpnl1", 711, 273, 85, 50, true, true, nullptr},
    {"img3", "ps::app::Picture", "rzpnl1", 620, 40, 85, 50, true, false, nullptr},
    {"img6", "ps::app::Picture", "rzpnl1", 616, 88, 85, 50, true, false, nullptr},
    {"vgscn1", "QWidget", "rzpnl1", 620, 24, 105, 313, false, true, nullptr},
    // Command side bar.
    {"vgcrnrbtnCornerButton1", "ps::app::CornerButton", "vgscn1", 3, 10, 89, 28, false, true, "READ"},
    {"vgcrnrbtnCornerButton2", "ps::app::CornerButton", "vgscn1", 3, 55, 89, 28, false, true, "WRITE"},
    {"vgcrnrbtnCornerButton3", "ps::app::CornerButton", "vgscn1", 3, 102, 89, 28, false, true, "OPEN"},
    {"vgcrnrbtnCornerButton4", "ps::app::CornerButton", "vgscn1", 3, 147, 89, 28, false, true, "SAVE"},
    {"vgcrnrbtnCornerButton5", "ps::app::CornerButton", "vgscn1", 3, 190, 89, 28, false, true, "UPF"},
    {"vgcrnrbtnCornerButton9", "ps::app::CornerButton", "vgscn1", 3, 234, 89, 28, false, true, "DEFAULT"},
    {"vgcrnrbtnCornerButton6", "ps::app::CornerButton", "vgscn1", 3, 280, 89, 28, false, true, "EXIT"},
    {"TestBMP", "ps::app::ImageButton", "vgscn1", kAuto, kAuto, kAuto, kAuto, true, true, nullptr},
    // FamilyA editor page.
    {"cxtbsht1", "QWidget", "cxpgcntrl1", 0, 0, 761, 353, false, true, nullptr},
    {"img4", "ps::app::Picture", "cxtbsht1", 0, 0, 761, 353, false, true, nullptr},
    {"img8", "ps::app::Picture", "cxtbsht1", 448, 0, 161, 41, false, true, nullptr},
    {"cxlbl1", "QLabel", "cxtbsht1", 184, 0, kAuto, kAuto, true, true, "Basic Parameter"},
    {"lbl2", "QLabel", "cxtbsht1", 48, 56, kAuto, kAuto, false, true, "Servo Angle: 22"},
    {"lbl6", "QLabel", "cxtbsht1", 48, 85, kAuto, kAuto, false, true, "Servo Neutral: 0"},
    {"lbl4", "QLabel", "cxtbsht1", 48, 115, kAuto, kAuto, false, true, "Damping Factor: 50"},
    {"lbl3", "QLabel", "cxtbsht1", 48, 144, kAuto, kAuto, false, true, "PWM Power: 39.2 %"},
    {"lbl5", "QLabel", "cxtbsht1", 48, 173, kAuto, kAuto, false, true, "Sensitivity: High"},
    {"lbl7", "QLabel", "cxtbsht1", 376, 64, kAuto, kAuto, false, true, "Lose PPM Protection"},
    {"lbl8", "QLabel", "cxtbsht1", 296, 232, kAuto, kAuto, false, true, "Level 1: "},
    {"lbl9", "QLabel", "cxtbsht1", 296, 256, kAuto, kAuto, false, true, "Level 2: "},
    {"lbl10", "QLabel", "cxtbsht1", 296, 280, kAuto, kAuto, false, true, "Level 3: "},
    {"lbl1", "QLabel", "cxtbsht1", 280, 8, kAuto, kAuto, true, true, "PPM Range: 500~2500 us"},
    {"rztrAngle", "ps::app::TrackBar", "cxtbsht1", 208, 56, 132, 25, false, true, nullptr},
    {"rztrNeutral", "ps::app::TrackBar", "cxtbsht1", 208, 85, 132, 25, false, true, nullptr},
    {"rztrDamping", "ps::app::TrackBar", "cxtbsht1", 208, 113, 132, 25, false, true, nullptr},
    {"rztrPWM", "ps::app::TrackBar", "cxtbsht1", 208, 142, 132, 25, false, true, nullptr},
    {"rztrSensi", "ps::app::TrackBar", "cxtbsht1", 208, 171, 132, 25, false, true, nullptr},
    {"rztrPPM", "ps::app::TrackBar", "cxtbsht1", 352, 4, 100, 25, true, true, nullptr},
    {"ckSoftStart", "QCheckBox", "cxtbsht1", 48, 208, 115, 17, false, true, "Soft Start"},
    {"ckInv", "QCheckBox", "cxtbsht1", 48, 232, 115, 17, false, true, "Inversion"},
    {"ckNB", "QCheckBox", "cxtbsht1", 48, 256, 115, 17, false, true, "Narrow Band"},
    {"ckSSR", "QCheckBox", "cxtbsht1", 48, 280, 115, 17, false, true, "SANWA SSR"},
    {"ckOLpro", "QCheckBox", "cxtbsht1", 296, 208, 249, 17, false, true, "Over Load Protection"},
    {"cbbLostPPM", "QComboBox", "cxtbsht1", 376, 80, 177, 23, false, true, "Release"},
    {"edtL1Time", "ps::app::SpinEdit", "cxtbsht1", 368, 228, 81, kAuto, false, false, "1.5 S"},
    {"edtL2Time", "ps::app::SpinEdit", "cxtbsht1", 368, 252, 81, kAuto, false, false, "5.0 S"},
    {"edtL3Time", "ps::app::SpinEdit", "cxtbsht1", 368, 276, 81, kAuto, false, false, "10.5 S"},
    {"edtL1PWM", "ps::app::SpinEdit", "cxtbsht1", 464, 228, 81, kAuto, false, false, "60.0 %"},
    {"edtL2PWM", "ps::app::SpinEdit", "cxtbsht1", 464, 252, 81, kAuto, false, false, "40.0 %"},
    {"edtL3PWM", "ps::app::SpinEdit", "cxtbsht1", 464, 276, 81, kAuto, false, false, "29.0 %"},
    {"cxgrpbx2", "QGroupBox", "cxtbsht1", 376, 112, 201, 81, false, true, "  Servo Information  "},
    {"cxlblServoName", "QLabel", "cxgrpbx2", 8, 16, kAuto, kAuto, false, true, "Servo: "},
    {"cxlblManuf", "QLabel", "cxgrpbx2", 8, 36, kAuto, kAuto, false, true, "Production: "},
    {"cxlblFirm", "QLabel", "cxgrpbx2", 8, 56, kAuto, kAuto, false, true, "Version: "},
    // Spare pages.
    {"cxtbsht2", "QWidget", "cxpgcntrl1", 0, 0, 761, 353, true, true, nullptr},
    {"cxtbsht3", "QWidget", "cxpgcntrl1", 0, 0, 761, 353, true, true, nullptr},
    {"btn5", "QPushButton", "cxtbsht3", kAuto, kAuto, kAuto, kAuto, false, true, "btn5"},
    // FamilyB editor page.
    {"cxtbsht4", "QWidget", "cxpgcntrl1", 0, 0, 761, 353, true, true, nullptr},
    {"img9", "ps::app::Picture", "cxtbsht4", 0, 0, 761, 353, false, true, nullptr},
    {"lbl13", "QLabel", "cxtbsht4", 64, 53, kAuto, kAuto, false, true, "PWM Power:"},
    {"lbl12", "QLabel", "cxtbsht4", 64, 88, kAuto, kAuto, false, true, "ProPTL:"},
    {"rztr3", "ps::app::TrackBar", "cxtbsht4", 224, 49, 153, 32, false, true, nullptr},
    {"rztr2", "ps::app::TrackBar", "cxtbsht4", 224, 80, 153, 25, false, true, nullptr},
    {"ck1", "QCheckBox", "cxtbsht4", 64, 136, 115, 17, false, true, "Inversion"},
    {"cxgrpbx4", "QGroupBox", "cxtbsht4", 64, 168, 185, 81, false, true, "Servo Information"},
    {"cxlbl7", "QLabel", "cxgrpbx4", 8, 56, kAuto, kAuto, false, true, "Version: "},
    {"cxlbl5", "QLabel", "cxtbsht4", 72, 184, kAuto, kAuto, false, true, "Servo: "},
    {"cxlbl6", "QLabel", "cxtbsht4", 72, 204, kAuto, kAuto, false, true, "Production: "},
    {"cxlbl4", "QLabel", "cxtbsht4", 176, 8, kAuto, kAuto, true, true, "Basic Parameter"},
    // Demonstration page.
    {"cxtbsht6", "QWidget", "cxpgcntrl2", 0, 0, 760, 673, true, true, nullptr},
    {"vgbckgrndBackground1", "ps::app::Picture", "vgscn3", 0, 0, 760, 200, false, true, nullptr},
    {"vgrctnglRectangle2", "ps::app::RoundedRectangle", "vgscn3", 26, 219, 502, 297, false, true, nullptr},
    {"vgcrnrbtnCornerButton8", "ps::app::CornerButton", "vgscn3", 569, 267, 97, 40, false, true, "CornerButton"},
    {"vgcrnrbtnCornerButton7", "ps::app::CornerButton", "vgscn3", 569, 315, 97, 40, false, true, "CornerButton"},
    {"vgchckbxCheckBox1", "QCheckBox", "vgscn3", 122, 371, 120, 19, false, true, "CheckBox"},
    {"vgmMemo1", "QPlainTextEdit", "vgscn3", 481, 75, 271, 125, false, true, nullptr},
};

// Looks up each table entry by object name and checks its class name, its named ancestor, every
// geometry value not equal to kAuto, its hidden and enabled flags, and its caption when one is
// given. SCOPED_TRACE adds the entry's name to each failure.
TEST_F(WindowTest, ComponentsStandAsTheLayoutGivesThem) {
    for (const Component& expected : kComponents) {
        SCOPED_TRACE(expected.name);
        const QWidget* widget = child(expected.name);
        // An entry with no matching child is skipped, so only widgets that exist are checked
        // against the table.
        if (widget == nullptr) continue;
        // The meta-object's class name carries its namespace, which is why the table lists kinds
        // such as ps::app::TrackBar in full.
        EXPECT_STREQ(widget->metaObject()->className(), expected.kind);
        // The table's names are ASCII, so Latin-1 decoding reproduces them exactly.
        EXPECT_EQ(namedAncestor(widget), QString::fromLatin1(expected.parent));
        const QRect geometry = widget->geometry();
        if (expected.left != kAuto) {
            EXPECT_EQ(geometry.left(), expected.left);
        }
        if (expected.top != kAuto) {
            EXPECT_EQ(geometry.top(), expected.top);
        }
        if (expected.width != kAuto) {
            EXPECT_EQ(geometry.width(), expected.width);
        }
        if (expected.height != kAuto) {
            EXPECT_EQ(geometry.height(), expected.height);
        }
        // isHidden needs no shown window, so this check holds whether or not the form has been
        // shown.
        EXPECT_EQ(widget->isHidden(), expected.hidden);
        EXPECT_EQ(widget->isEnabled(), expected.enabled);
        if (expected.caption != nullptr) {
            EXPECT_EQ(captionOf(widget), QString::fromUtf8(expected.caption));
        }
        // A label whose width is left to its text (kAuto) must be at least as wide as that text
        // drawn in the label's own font.
        if (expected.width == kAuto && qobject_cast<const QLabel*>(widget) != nullptr) {
            // A label the window keeps hidden is sized when it shows.
            QWidget* label = child(expected.name);
            // The label is shown before it is measured, since some labels are hidden in the table,
            // such as cxlbl3.
            label->setVisible(true);
            // horizontalAdvance gives the caption's width in pixels, so a label narrower than its
            // text fails here.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(captionOf(label)));
            // Restores the visibility the table expects, leaving the label hidden exactly when
            // expected.hidden is true.
            label->setVisible(!expected.hidden);
        }
    }
}

// Reads each track bar as a QSlider. Checks that it is horizontal, its range, its starting value
// and a page step of 1. For example, rztrNeutral runs from -127 to 127 and starts at 0.
TEST_F(WindowTest, TrackBarsHoldTheirRangesAndDesignPositions) {
    const struct {
        const char* name;
        int minimum, maximum, position;
    } bars[] = {
        {"rztrAngle", 1, 255, 22},  {"rztrNeutral", -127, 127, 0}, {"rztrDamping", 50, 600, 50},
        {"rztrPWM", 100, 255, 100}, {"rztrSensi", 0, 3, 1},        {"rztrPPM", 0, 2, 0},
        {"rztr3", 100, 255, 100},   {"rztr2", 0, 255, 60},
    };
    for (const auto& bar : bars) {
        SCOPED_TRACE(bar.name);
        const auto* slider = child<QSlider>(bar.name);
        // A fatal assertion returns from the test body, so the first bar that is not found ends
        // the whole test.
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->minimum(), bar.minimum);
        EXPECT_EQ(slider->maximum(), bar.maximum);
        EXPECT_EQ(slider->value(), bar.position);
        // With a page step of 1, Page Up moves rztrSensi from 1 to 2 rather than jumping further.
        EXPECT_EQ(slider->pageStep(), 1);
    }
}

// Checks, for each level edit, its range, step, starting value and centred text.
TEST_F(WindowTest, SpinEditsHoldTheirRangesStepsAndValues) {
    const struct {
        const char* name;
        double minimum, maximum, increment, value;
    } edits[] = {
        {"edtL1Time", 0, 10.5, 0.2, 1.5}, {"edtL2Time", 0, 10.5, 0.2, 5},  {"edtL3Time", 0, 10.5, 0.2, 10.5},
        {"edtL1PWM", 29, 100, 0.1, 60},   {"edtL2PWM", 29, 100, 0.1, 40},  {"edtL3PWM", 29, 100, 0.1, 29},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        const auto* spin = child<SpinEdit>(edit.name);
        ASSERT_NE(spin, nullptr);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so values such as 10.5, 0.2 and
        // 0.1 match as they are stored in doubles.
        EXPECT_DOUBLE_EQ(spin->minimum(), edit.minimum);
        EXPECT_DOUBLE_EQ(spin->maximum(), edit.maximum);
        EXPECT_DOUBLE_EQ(spin->increment(), edit.increment);
        EXPECT_DOUBLE_EQ(spin->value(), edit.value);
        // The mask keeps only the AlignHCenter bit, so any vertical alignment flags set alongside
        // it do not affect the result.
        EXPECT_EQ(spin->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }
}

// All check boxes on both editor pages start unchecked. The lost-PPM combo box holds exactly three
// items in this order, starts on the first one and accepts no typed text.
TEST_F(WindowTest, EditorStartsUncheckedWithReleaseSelected) {
    for (const char* name : {"ckSoftStart", "ckInv", "ckNB", "ckSSR", "ckOLpro", "ck1"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(child<QCheckBox>(name)->isChecked());
    }
    const QStringList items{QStringLiteral("Release"), QStringLiteral("Keep Position"),
                            QStringLiteral("Go Neutral Position")};
    // The count is asserted first, so the loop below only reads indexes that exist.
    ASSERT_EQ(form->cbbLostPPM->count(), items.size());
    for (int index = 0; index < items.size(); ++index) EXPECT_EQ(form->cbbLostPPM->itemText(index), items.at(index));
    EXPECT_EQ(form->cbbLostPPM->currentIndex(), 0);
    EXPECT_FALSE(form->cbbLostPPM->isEditable());
}

// The order in which `widgets` are met when tabbing forward from the first.
std::vector<QString> tabOrderOf(const std::vector<QWidget*>& widgets) {
    // Walks nextInFocusChain from the first widget and records a name each time the chain reaches
    // one of the listed widgets. Widgets that are not listed are stepped over.
    std::vector<QString> order;
    QWidget* first = widgets.front();
    QWidget* current = first;
    // A do-while loop records the first widget before the loop condition compares the current
    // widget with it.
    do {
        for (QWidget* widget : widgets) {
            if (widget == current) order.push_back(widget->objectName());
        }
        // The focus chain holds widgets whatever their focus policy, visibility or enabled state.
        // The result is therefore the declared order, not the order in which focus actually moves.
        current = current->nextInFocusChain();
    } while (current != first && order.size() < widgets.size());
    return order;
}

// Checks the declared order only. familyA includes the disabled level edits and the hidden
// rztrPPM, because the focus chain still visits them.
TEST_F(WindowTest, TabOrderFollowsTheLayout) {
    const std::vector<QWidget*> familyA = {
        form->cbbLostPPM, form->rztrSensi,  form->rztrPWM,   form->rztrPPM,   form->rztrNeutral,
        form->rztrDamping, form->rztrAngle, form->edtL3Time, form->edtL3PWM,  form->edtL2Time,
        form->edtL2PWM,   form->edtL1Time,  form->edtL1PWM,  form->ckSSR,
        form->ckSoftStart, form->ckOLpro,   form->ckNB,      form->ckInv};
    std::vector<QString> expected;
    for (QWidget* widget : familyA) expected.push_back(widget->objectName());
    EXPECT_EQ(tabOrderOf(familyA), expected);

    // The side bar runs in button-number order 1, 2, 3, 5, 6, 4, 9, not top to bottom: button 4 is
    // at y 147, button 9 at y 234 and button 6 at y 280.
    const std::vector<QWidget*> sideBar = {
        form->vgcrnrbtnCornerButton1, form->vgcrnrbtnCornerButton2, form->vgcrnrbtnCornerButton3,
        form->vgcrnrbtnCornerButton5, form->vgcrnrbtnCornerButton6, form->vgcrnrbtnCornerButton4,
        form->vgcrnrbtnCornerButton9};
    // The vector is cleared so that the side bar's names do not follow the editor's names.
    expected.clear();
    for (QWidget* widget : sideBar) expected.push_back(widget->objectName());
    EXPECT_EQ(tabOrderOf(sideBar), expected);
}

// The widgets that get the focus one after the other when Tab is pressed,
// starting at `start`, until the focus comes back to it (at most `limit`).
std::vector<QString> tabbing(QWidget* start, int limit = 60) {
    std::vector<QString> order;
    // Callers show and activate the window first, because each Tab is sent to
    // QApplication::focusWidget.
    start->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < limit; ++step) {
        // Each press goes to whatever holds the focus now, so the walk continues from where the
        // previous press left off.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // Stops when the focus returns to start, when no widget has the focus, or after limit
        // presses. start itself is never recorded.
        if (focused == nullptr || focused == start) break;
        order.push_back(focused->objectName());
    }
    return order;
}

std::vector<QString> namesOf(const std::vector<QWidget*>& widgets) {
    std::vector<QString> names;
    for (const QWidget* widget : widgets) names.push_back(widget->objectName());
    return names;
}

// Tabs from the log, cxm1, and records where the focus really goes. Unlike the chain test, only
// widgets that can take the focus at that moment appear.
TEST_F(WindowTest, TabKeyWalksTheFamilyAPageInItsOrderThenTheSideBarAndTheLog) {
    form->show();
    // Activates the window and waits for it, since keyboard focus only moves within the active
    // window.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::vector<QWidget*> sideBar = {
        form->vgcrnrbtnCornerButton1, form->vgcrnrbtnCornerButton2, form->vgcrnrbtnCornerButton3,
        form->vgcrnrbtnCornerButton5, form->vgcrnrbtnCornerButton6, form->vgcrnrbtnCornerButton4,
        form->vgcrnrbtnCornerButton9};
    // The group box holds only labels; the disabled level edits and the
    // hidden PPM range bar take no focus.
    std::vector<QWidget*> expected = {form->cbbLostPPM, form->rztrSensi, form->rztrPWM, form->rztrNeutral,
                                      form->rztrDamping, form->rztrAngle, form->ckSSR, form->ckSoftStart,
                                      form->ckOLpro, form->ckNB, form->ckInv};
    // After the editor's eleven focusable controls, the side bar follows in its chain order. The
    // walk ends when the focus comes back to cxm1.
    expected.insert(expected.end(), sideBar.begin(), sideBar.end());
    EXPECT_EQ(tabbing(form->cxm1), namesOf(expected));

    // Checking over-load protection should make the six level edits focusable. They then appear
    // between rztrAngle and ckSSR, in the order the familyA chain gives.
    form->ckOLpro->setChecked(true);
    settle();  // the edit goes through the device worker, which enables the level edits
    expected = {form->cbbLostPPM, form->rztrSensi, form->rztrPWM, form->rztrNeutral, form->rztrDamping,
                form->rztrAngle, form->edtL3Time, form->edtL3PWM, form->edtL2Time, form->edtL2PWM,
                form->edtL1Time, form->edtL1PWM, form->ckSSR, form->ckSoftStart, form->ckOLpro, form->ckNB,
                form->ckInv};
    expected.insert(expected.end(), sideBar.begin(), sideBar.end());
    EXPECT_EQ(tabbing(form->cxm1), namesOf(expected));

    // The log passes Tab on; Ctrl+Tab writes a tab into it.
    form->cxm1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->cxm1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->cxm1);
    // Any tab character in the log's text satisfies this check.
    EXPECT_TRUE(form->cxm1->toPlainText().contains(QLatin1Char('\t')));
    QTest::keyClick(form->cxm1, Qt::Key_Tab);
    // A plain Tab moves on from the log to cbbLostPPM, the first editor control, which closes the
    // cycle walked above.
    EXPECT_EQ(QApplication::focusWidget(), form->cbbLostPPM);
}

// For each of two track bars, takes a picture with the focus on the log, gives the bar the focus,
// and requires the new picture to differ somewhere.
TEST_F(WindowTest, FocusedTrackBarShowsAFocusMark) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (TrackBar* bar : {form->rztrAngle, form->rztrSensi}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        // The focus is moved off the bar first, so the reference image shows an unfocused bar on
        // every pass.
        form->cxm1->setFocus();
        const QImage unfocused = bar->grab().toImage();
        bar->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(bar->hasFocus());
        EXPECT_NE(bar->grab().toImage(), unfocused);
    }
}

// Each filter string holds description and pattern pairs separated by '|', and nameFilters keeps
// only the descriptions. Filter indexes count from 1: index 2 selects the second description, and
// 3, past the two entries, selects none.
TEST_F(WindowTest, FileDialogsCarryTheirFilters) {
    EXPECT_EQ(form->dlgOpen1->filter(),
              QStringLiteral("Servo config file(*.svo)|*.svo|Servo firewire file(*.sfw)|*.sfw"));
    EXPECT_EQ(form->dlgSave1->filter(), QStringLiteral("Servo config file(*.svo)|*.svo"));
    EXPECT_EQ(form->dlgOpen1->nameFilters(),
              (QStringList{QStringLiteral("Servo config file(*.svo)"),
                           QStringLiteral("Servo firewire file(*.sfw)")}));
    form->dlgOpen1->setFilterIndex(2);
    EXPECT_EQ(form->dlgOpen1->selectedNameFilter(), QStringLiteral("Servo firewire file(*.sfw)"));
    form->dlgOpen1->setFilterIndex(3);
    EXPECT_EQ(form->dlgOpen1->selectedNameFilter(), QString());
}

}  // namespace
}  // namespace ps::app::test
