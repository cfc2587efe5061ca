// The window bound to the core, on the simulated adapter: attachment and
// poll, the editor widgets mirroring the model, the five parameter commands,
// the firmware update and its question, unplugging, the window's own dialogs
// and the end of the core.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "app/cipher_error_box.h"
#include "app/corner_button.h"
#include "app/image_button.h"
#include "app/log_memo.h"
#include "app/page_control.h"
#include "app/picture.h"
#include "app/spin_edit.h"
#include "app/t_form2.h"
#include "app/timer.h"
#include "app/track_bar.h"
#include "cipher/error_reporter.h"
#include "cipher/txaes.h"
#include "common/open_values.h"
#include "firmware/firmware_update.h"
#include "link/enumerating_controller.h"
#include "params/editor_codec.h"
#include "params/editor_state.h"
#include "params/param_block.h"
#include "wait_for.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

using params::EditorState;
namespace field = params::field;

// Every editor widget against `editor`, each found by its component name.
void expectWidgetsShow(const TForm1& form, const EditorState& editor) {
    // The enum is walked by casting each index from 0 up to kTrackBarCount, so the enum's values
    // must run contiguously from zero. The component name finds the slider and also labels any
    // failure.
    for (std::size_t index = 0; index < params::kTrackBarCount; ++index) {
        const auto bar = static_cast<params::TrackBar>(index);
        const auto* widget = form.findChild<QSlider*>(QLatin1String(params::componentName(bar)));
        // An ASSERT in a void helper returns only from this helper, so one missing widget skips
        // every check after it while the calling test goes on.
        ASSERT_NE(widget, nullptr) << params::componentName(bar);
        EXPECT_EQ(widget->value(), editor.position(bar)) << params::componentName(bar);
    }
    for (std::size_t index = 0; index < params::kCheckBoxCount; ++index) {
        const auto box = static_cast<params::CheckBox>(index);
        const auto* widget = form.findChild<QCheckBox*>(QLatin1String(params::componentName(box)));
        ASSERT_NE(widget, nullptr) << params::componentName(box);
        EXPECT_EQ(widget->isChecked(), editor.checked(box)) << params::componentName(box);
        EXPECT_EQ(widget->isEnabled(), editor.enabled(box)) << params::componentName(box);
    }
    for (std::size_t index = 0; index < params::kSpinEditCount; ++index) {
        const auto edit = static_cast<params::SpinEdit>(index);
        const auto* widget = form.findChild<SpinEdit*>(QLatin1String(params::componentName(edit)));
        ASSERT_NE(widget, nullptr) << params::componentName(edit);
        EXPECT_EQ(widget->value(), editor.value(edit)) << params::componentName(edit);
        EXPECT_EQ(widget->isEnabled(), editor.enabled(edit)) << params::componentName(edit);
    }
    for (std::size_t index = 0; index < params::kValueLabelCount; ++index) {
        const auto label = static_cast<params::ValueLabel>(index);
        const auto* widget = form.findChild<QLabel*>(QLatin1String(params::componentName(label)));
        ASSERT_NE(widget, nullptr) << params::componentName(label);
        // Each value label must show exactly the text the model derives, not just a matching
        // number.
        EXPECT_EQ(widget->text(), QString::fromStdString(editor.text(label))) << params::componentName(label);
    }
    // The lost-PPM combo is compared by item index, so the order of its entries has to match the
    // model's numbering.
    EXPECT_EQ(form.cbbLostPPM->currentIndex(), editor.lostPpmItem());
    // This check holds for every editor state: rztrPPM stays hidden.
    EXPECT_TRUE(form.rztrPPM->isHidden());
}

// The editor as it shows `block` after showing `editor` (start-up by default).
EditorState decoded(const sim::ServoBlock& block, EditorState editor = EditorState()) {
    // The editor is taken by value, so the caller's copy is untouched. Fields the block does not
    // decode keep the values of the editor passed in, and the test on the factory block relies on
    // this.
    params::ShowParamsFamilyA(editor, block.data());
    return editor;
}

// Gives up to `count` trailing log lines, or all of them when fewer exist. For example, with 5
// lines and count 2 the start is max(0, 3) = 3, giving the last two; with 1 line the start clamps
// to 0.
QStringList lastLines(const TForm1& form, qsizetype count) {
    const QStringList lines = form.cxm1->lines();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

// An empty log yields an empty string, so tests can compare against it without guarding the call
// to last().
QString lastLine(const TForm1& form) {
    const QStringList lines = form.cxm1->lines();
    return lines.isEmpty() ? QString() : lines.last();
}

// Each test builds its window itself through start or createWindow, so it can first choose the
// simulated servo and adapter.
class ServoWindowTest : public WindowTest {
protected:
    // Left empty so that no window exists before a test has set up its simulated state.
    void SetUp() override {}

    // The window on `state`, after its first look for devices and one poll tick.
    void start(sim::SimState state = {}) {
        // The adapter is attached only once the event loop runs, so the first settle must come
        // before the tick. The second settle lets the tick's requests and replies reach the
        // widgets.
        createWindow(std::move(state));
        settle();
        // Calling the timer handler directly stands in for the poll timer firing, so the test
        // controls exactly when each poll happens.
        form->tmr1Timer();
        settle();
    }
};

TEST_F(ServoWindowTest, AttachesTheAdapterOnceTheLoopRunsAndShowsTheServoAtTheFirstTick) {
    createWindow(sim::SimState{});
    // Before the event loop has run, the log holds only the version line.
    EXPECT_EQ(form->cxm1->lines(), QStringList{QStringLiteral("V0.147")});
    // No request has reached the simulator yet: construction alone does not touch the adapter.
    EXPECT_TRUE(simulator().requests().empty());

    // The queued look for devices runs here, which logs the adapter and starts the poll timer.
    settle();
    EXPECT_EQ(form->cxm1->lines(),
              (QStringList{QStringLiteral("Info:USB Servo Adapter V1.3"), QStringLiteral("Adapter plug-in!")}));
    EXPECT_FALSE(form->imgConn->isHidden());
    EXPECT_TRUE(form->imgNoConn->isHidden());
    EXPECT_TRUE(form->tmr1->isActive());

    // The servo is found only by a poll tick, not by attaching the adapter.
    form->tmr1Timer();
    settle();
    EXPECT_EQ(lastLine(*form), QStringLiteral("Servo plug-in!"));
    EXPECT_EQ(labelText("cxlblServoName"), QStringLiteral("Servo: SVA-1509"));
    EXPECT_EQ(labelText("cxlblManuf"), QStringLiteral("Production: 2021/3/7"));
    EXPECT_EQ(labelText("cxlblFirm"), QStringLiteral("Version: V010E05"));

    // The demo servo's settings, as the user sees them.
    const struct {
        const char* bar;
        int position;
        const char* label;
        const char* text;
    } bars[] = {
        {"rztrAngle", 120, "lbl2", "Servo Angle: 120"},
        {"rztrNeutral", 6, "lbl6", "Servo Neutral: 6"},
        {"rztrDamping", 220, "lbl4", "Damping Factor: 220"},
        {"rztrPWM", 200, "lbl3", "PWM Power: 78.4 %"},
        {"rztrSensi", 1, "lbl5", "Sensitivity: High"},
        {"rztrPPM", 1, "lbl1", "PPM Range: 900~2100 us"},
    };
    // SCOPED_TRACE names the row in any failure, since all rows share the same two checks.
    for (const auto& row : bars) {
        SCOPED_TRACE(row.bar);
        EXPECT_EQ(child<QSlider>(row.bar)->value(), row.position);
        EXPECT_EQ(labelText(row.label), QString::fromLatin1(row.text));
    }
    const struct {
        const char* box;
        bool checked;
    } boxes[] = {{"ckSoftStart", true}, {"ckInv", true}, {"ckNB", false}, {"ckSSR", false}, {"ckOLpro", true}};
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.box);
        EXPECT_EQ(child<QCheckBox>(row.box)->isChecked(), row.checked);
        EXPECT_TRUE(child<QCheckBox>(row.box)->isEnabled());
    }
    const struct {
        const char* edit;
        const char* text;
    } edits[] = {{"edtL1PWM", "60.0 %"}, {"edtL1Time", "1.4 S"}, {"edtL2PWM", "40.0 %"},
                 {"edtL2Time", "5.0 S"}, {"edtL3PWM", "29.0 %"}, {"edtL3Time", "10.4 S"}};
    for (const auto& row : edits) {
        SCOPED_TRACE(row.edit);
        EXPECT_EQ(child<SpinEdit>(row.edit)->text(), QString::fromLatin1(row.text));
        EXPECT_TRUE(child<SpinEdit>(row.edit)->isEnabled());
    }
    EXPECT_EQ(form->cbbLostPPM->currentText(), QStringLiteral("Keep Position"));
    EXPECT_TRUE(form->vgcrnrbtnCornerButton9->isEnabled());
    // The two checks together pin the widgets to the model and the model to the demo block decoded
    // from a start-up editor.
    expectWidgetsShow(*form, form->programmer().editor);
    expectWidgetsShow(*form, decoded(sim::demoServoBlock()));
}

TEST_F(ServoWindowTest, RisingEdgeSelectsThePageAndTheDefaultButtonByServo) {
    // Only the production date differs from the demo servo, yet this servo gets the default button
    // disabled.
    sim::SimState madeApril2020;
    madeApril2020.servo.block[field::prodYear] = 20;
    madeApril2020.servo.block[field::prodMonth] = 4;
    sim::SimState familyB;
    // Only the family byte differs from the demo servo, and the poll then shows the second
    // family's page.
    familyB.servo.familyByte = 4;
    const struct {
        const char* what;
        sim::SimState state;
        bool familyBPage;
        bool defaultEnabled;
        std::vector<std::pair<const char*, const char*>> labels;
    } servos[] = {
        {"first family made 2021", sim::SimState{}, false, true,
         {{"cxlblServoName", "Servo: SVA-1509"}, {"cxlblFirm", "Version: V010E05"}, {"lbl2", "Servo Angle: 120"}}},
        {"first family made April 2020", madeApril2020, false, false, {{"cxlblManuf", "Production: 2020/4/7"}}},
        {"second family", familyB, true, false,
         {{"cxlbl5", "Servo: SVA-1509"},
          {"cxlbl6", "Production: 2021/3/7"},
          {"cxlbl7", "Version: V010E05"},
          {"lbl13", "PWM Power: 78.4 %"},
          {"lbl12", "ProPTL: 1.4 s"}}},
    };
    // Each row gets a fresh window, so no state carries over from the row before.
    for (const auto& servo : servos) {
        SCOPED_TRACE(servo.what);
        createWindow(servo.state);
        settle();
        // Start from the opposite, so that the tick has to set both.
        form->vgcrnrbtnCornerButton9->setEnabled(!servo.defaultEnabled);
        form->cxpgcntrl1->setActivePage(servo.familyBPage ? form->cxtbsht1 : form->cxtbsht4);
        form->tmr1Timer();
        settle();
        // A second-family servo selects cxtbsht4, any other selects cxtbsht1.
        EXPECT_EQ(form->cxpgcntrl1->activePage(), servo.familyBPage ? form->cxtbsht4 : form->cxtbsht1);
        EXPECT_EQ(form->vgcrnrbtnCornerButton9->isEnabled(), servo.defaultEnabled);
        EXPECT_EQ(form->isDefaultEnabled(), servo.defaultEnabled);
        for (const auto& [label, text] : servo.labels) EXPECT_EQ(labelText(label), QString::fromLatin1(text)) << label;
        expectWidgetsShow(*form, form->programmer().editor);
    }
    // The second family's own controls.
    EXPECT_EQ(form->rztr3->value(), 200);
    EXPECT_EQ(form->rztr2->value(), 14);
    EXPECT_TRUE(form->ck1->isChecked());
}

TEST_F(ServoWindowTest, UserChangesReachTheModelAndWriteSendsThemIntoTheServosBlock) {
    start();
    // The servo's block is kept from before any edit, so the expected written bytes can be built
    // from it.
    const sim::ServoBlock before = simulator().state().servo.block;

    // One Left step lowers the angle by one, from 120 to 119, and the label follows at once.
    QTest::keyClick(form->rztrAngle, Qt::Key_Left);
    settle();
    EXPECT_EQ(form->programmer().editor.position(params::TrackBar::rztrAngle), 119);
    EXPECT_EQ(labelText("lbl2"), QStringLiteral("Servo Angle: 119"));

    // Clicking at a point inside the check box toggles it as a user would; setChecked would not go
    // through the same input path.
    QTest::mouseClick(form->ckNB, Qt::LeftButton, {}, QPoint(6, 8));
    settle();
    EXPECT_TRUE(form->ckNB->isChecked());
    // Narrow band halves the angle and drops the fraction: 119 becomes 59. It also disables ckSSR
    // and halves the PPM range, 900~2100 becoming 450~1050.
    EXPECT_EQ(form->rztrAngle->value(), 59);  // narrow band halves the angle
    EXPECT_EQ(labelText("lbl2"), QStringLiteral("Servo Angle: 59"));
    EXPECT_FALSE(form->ckSSR->isEnabled());
    EXPECT_EQ(labelText("lbl1"), QStringLiteral("PPM Range: 450~1050 us"));

    QTest::mouseClick(form->ckInv, Qt::LeftButton, {}, QPoint(6, 8));
    settle();
    // One Down moves the combo to item 2, so Keep Position was item 1.
    QTest::keyClick(form->cbbLostPPM, Qt::Key_Down);
    settle();
    // Up steps the spin edit by a tenth: 40.0 becomes 40.1.
    QTest::keyClick(form->edtL2PWM, Qt::Key_Up);
    settle();
    // Home moves the neutral slider to its minimum of -127.
    QTest::keyClick(form->rztrNeutral, Qt::Key_Home);
    settle();

    // The expected model is the decoded original with the six user changes applied in the same
    // order. The angle is set to 119 before narrow band, so the setters derive the same 59 the
    // slider shows.
    EditorState expected = decoded(before);
    expected.setPosition(params::TrackBar::rztrAngle, 119);
    expected.setChecked(params::CheckBox::ckNB, true);
    expected.setChecked(params::CheckBox::ckInv, false);
    expected.setLostPpmItem(2);
    expected.setValue(params::SpinEdit::edtL2PWM, 40.1);
    expected.setPosition(params::TrackBar::rztrNeutral, -127);
    // The whole state is compared, so any side change to another field also fails the test.
    EXPECT_TRUE(form->programmer().editor == expected);
    expectWidgetsShow(*form, expected);

    // This corner button writes the parameters; the log line reports success once the write
    // completes.
    form->vgcrnrbtnCornerButton2->click();
    settle();
    EXPECT_EQ(lastLine(*form), QStringLiteral("Success write parameter!"));
    sim::ServoBlock written = before;
    // Collecting over a copy of the original block leaves every byte the editor does not own as
    // the servo had it.
    params::CollectParamsFamilyA(expected, written.data());
    EXPECT_EQ(simulator().state().servo.block, written);
    // Guards against a test that passes because nothing was changed or written.
    EXPECT_NE(written, before);
}

TEST_F(ServoWindowTest, VisitingTheLevelEditsChangesNoByteThatWriteOrSaveSends) {
    // Overload levels whose bytes do not fall on a displayed tenth.
    sim::SimState state;
    sim::ServoBlock block = state.servo.block;
    // Overload protection is switched on so that the level edits are enabled and can take focus.
    block[field::modeFlags] |= params::mode_flag::overloadProtect;
    const std::uint8_t levels[] = {150, 83, 50, 14, 153, 120};
    // The six level bytes are written to consecutive fields starting at olPwm1.
    for (std::size_t index = 0; index < std::size(levels); ++index) block[field::olPwm1 + index] = levels[index];
    state.servo.block = block;
    start(state);
    // The window has to be shown and active for focus changes and key presses to reach the edits.
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Commands may end on another thread: wait for their last line.
    const auto ended = [&](const char* line) {
        return waitFor([&] { return lastLine(*form) == QLatin1String(line); }, 5000);
    };
    form->imgReadClick();
    ASSERT_TRUE(ended("Success read parameter!")) << lastLine(*form).toStdString();
    ASSERT_TRUE(form->edtL1Time->isEnabled());
    // The model after the read is the reference that visiting the edits must not change.
    const EditorState shown = form->programmer().editor;

    // Focusing each edit and pressing Return must not commit the displayed, rounded value back
    // into the model.
    for (SpinEdit* edit : {form->edtL1Time, form->edtL2Time, form->edtL3Time, form->edtL1PWM, form->edtL2PWM,
                           form->edtL3PWM}) {
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Moving focus away from the last edit ends its editing too.
    form->cbbLostPPM->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(form->programmer().editor == shown);

    form->img5Click();
    ASSERT_TRUE(ended("Success write parameter!")) << lastLine(*form).toStdString();
    // The expected bytes are the original block with the unchanged model collected into it, so any
    // change to the level bytes would show here.
    sim::ServoBlock written = block;
    params::CollectParamsFamilyA(shown, written.data());
    EXPECT_EQ(simulator().state().servo.block, written);

    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The file chooser is scripted to answer with this path when the window asks where to save.
    files.saveAnswer = directory.filePath(QStringLiteral("servo.svo")).toStdString();
    form->imgSaveClick();
    // Saving can finish on another thread, so the test waits for the file to reach 95 bytes before
    // reading it.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(QString::fromStdString(*files.saveAnswer)).size() == 95; }, 5000));
    std::ifstream file(*files.saveAnswer, std::ios::binary);
    const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The saved file must hold exactly the bytes the write sent to the servo.
    EXPECT_EQ(saved, std::vector<std::uint8_t>(written.begin(), written.end()));
}

TEST_F(ServoWindowTest, ReadShowsTheServoAgainAndDefaultRestoresTheFactoryBlock) {
    start();
    // Home moves the angle to its minimum of 1, so the read that follows visibly restores it.
    QTest::keyClick(form->rztrAngle, Qt::Key_Home);
    settle();
    ASSERT_EQ(form->rztrAngle->value(), 1);

    // This corner button reads the parameters, and the editor shows the demo block again.
    form->vgcrnrbtnCornerButton1->click();
    settle();
    EXPECT_EQ(lastLine(*form), QStringLiteral("Success read parameter!"));
    expectWidgetsShow(*form, decoded(sim::demoServoBlock()));

    // DEFAULT writes the factory block into the servo.
    form->vgcrnrbtnCornerButton9->click();
    settle();
    EXPECT_EQ(lastLine(*form), QStringLiteral("Success to default!"));
    EXPECT_EQ(simulator().state().servo.block, sim::demoFactoryBlock());
    EXPECT_EQ(form->rztrAngle->value(), 120);  // DEFAULT leaves the editor alone

    // The read after DEFAULT is what brings the factory values into the editor.
    form->imgRead->click();
    settle();
    EXPECT_EQ(lastLine(*form), QStringLiteral("Success read parameter!"));
    // Protection is off in the factory block: the level edits keep their values.
    expectWidgetsShow(*form, decoded(sim::demoFactoryBlock(), decoded(sim::demoServoBlock())));
    // The factory angle differs from the demo's 120, which shows that the read took effect.
    EXPECT_EQ(form->rztrAngle->value(), 100);
}

TEST_F(ServoWindowTest, OpenOfAFileThatCannotBeOpenedShowsTheErrorAndChangesNothing) {
    start();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The path is inside a fresh temporary directory, and the file is never created there.
    const std::string path = directory.filePath(QStringLiteral("missing.svo")).toStdString();
    files.openAnswer = path;
    const EditorState before = form->programmer().editor;
    const params::ParamBlock blockBefore = form->programmer().session.paramBlock();
    const QStringList logBefore = form->cxm1->lines();

    ErrorRecorder errors;
    form->vgcrnrbtnCornerButton3->click();
    settle();
    // OPEN asks the chooser with filter index 1, the configuration entry.
    EXPECT_EQ(files.openFilterIndexes, std::vector<int>{1});
    // Exactly one error, naming the path, is expected.
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages.front(), QString::fromStdString("Cannot open file " + path));
    // A failed open leaves the model, the held block, the widgets and the log exactly as they
    // were.
    EXPECT_TRUE(form->programmer().editor == before);
    EXPECT_EQ(form->programmer().session.paramBlock(), blockBefore);
    expectWidgetsShow(*form, before);
    EXPECT_EQ(form->cxm1->lines(), logBefore);
}

TEST_F(ServoWindowTest, SaveWritesTheEditorAndOpenBringsItBack) {
    start();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // No extension is added to the chosen name.
    const QString path = directory.filePath(QStringLiteral("servo"));
    files.saveAnswer = path.toStdString();

    form->vgcrnrbtnCornerButton4->click();
    settle();
    // SAVE asks for a name exactly once.
    EXPECT_EQ(files.saveQuestions, 1);
    std::ifstream file(path.toStdString(), std::ios::binary);
    ASSERT_TRUE(file.is_open());
    const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    params::ParamBlock expected{};  // no READ or OPEN yet: the block buffer is empty
    // The expected file is a zero-filled block with the start-up editor's view of the demo servo
    // collected into it.
    params::CollectParamsFamilyA(decoded(sim::demoServoBlock()), expected.data());
    EXPECT_EQ(saved, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    // No extension is added to the chosen name.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".svo")));

    // End moves the angle to its maximum, and the click clears ckOLpro, so the open has two
    // visible changes to undo.
    QTest::keyClick(form->rztrAngle, Qt::Key_End);
    settle();
    QTest::mouseClick(form->ckOLpro, Qt::LeftButton, {}, QPoint(6, 8));
    settle();
    // Expected after OPEN: the changed editor with the saved bytes shown over it, so fields
    // outside the file keep their current values.
    EditorState reopened = form->programmer().editor;
    params::ShowParamsFamilyA(reopened, expected.data());
    files.openAnswer = path.toStdString();
    form->imgOpen->click();
    settle();
    EXPECT_TRUE(form->programmer().editor == reopened);
    expectWidgetsShow(*form, reopened);
    // The open restored the saved angle of 120 and the protection check.
    EXPECT_EQ(form->rztrAngle->value(), 120);
    EXPECT_TRUE(form->ckOLpro->isChecked());
}

TEST_F(ServoWindowTest, UpdateWithTheDemoFirmwareSucceedsAndThePollFindsTheServoAgain) {
    start();
    // PS_DEMO_FIRMWARE gives the path of the demo firmware file that the chooser returns.
    files.openAnswer = PS_DEMO_FIRMWARE;
    form->vgcrnrbtnCornerButton5->click();
    settle();
    // UPF asks the chooser with filter index 2, the firmware entry.
    EXPECT_EQ(files.openFilterIndexes, std::vector<int>{2});
    EXPECT_TRUE(confirmation.questions.empty());  // the servo's name matched
    EXPECT_TRUE(form->cxm1->lines().contains(QStringLiteral("Boot Version:V1.3")));
    EXPECT_EQ(lastLine(*form), QStringLiteral("Success Update!"));
    const sim::FirmwareState& firmware = simulator().state().firmware;
    // The simulator saw an erase, at least one record and exactly one close, so the update ran to
    // its end.
    EXPECT_FALSE(firmware.erased.empty());
    EXPECT_FALSE(firmware.records.empty());
    EXPECT_EQ(firmware.closed, 1);
    EXPECT_TRUE(form->tmr1->isActive());

    // After the update, a poll tick finds the servo again.
    form->tmr1Timer();
    settle();
    EXPECT_EQ(lastLine(*form), QStringLiteral("Servo plug-in!"));
}

TEST_F(ServoWindowTest, UndeterminedModelIsPutToForm2) {
    // A servo the poll does not recognise and that was never read: no family,
    // no name, so the update has to ask.
    sim::SimState unknownServo;
    // Only the version bytes differ from the demo servo, and with them the poll does not recognise
    // it.
    unknownServo.servo.versionBytes = {1, 13, 5};
    // The question is answered in one of three ways: by the scripted confirmation, by a button on
    // Form2, or by Escape on Form2.
    enum class Asker { Scripted, Form2, Form2Escape };
    const struct {
        const char* what;
        Asker asker;
        bool yes;
        const char* outcome;
    } answers[] = {
        {"scripted No", Asker::Scripted, false, "Error 1032:Firmware upgrade is terminated."},
        {"No on Form2", Asker::Form2, false, "Error 1032:Firmware upgrade is terminated."},
        {"Yes on Form2", Asker::Form2, true, "Success Update!"},
        // A Yes from an earlier showing does not answer this one.
        {"Escape on Form2 after an earlier Yes", Asker::Form2Escape, false,
         "Error 1032:Firmware upgrade is terminated."},
    };
    // The question is expected to name this servo even though the poll did not recognise it.
    const QString question = QString::fromStdString(firmware::confirmationQuestion("SVA-1509"));
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.what);
        // Each answer starts a fresh window on the unrecognised servo.
        start(unknownServo);
        ASSERT_FALSE(form->cxm1->lines().contains(QStringLiteral("Servo plug-in!")));
        files.openAnswer = PS_DEMO_FIRMWARE;
        // The scripted confirmation is reset for each row, so only this row's questions are
        // checked.
        confirmation.questions.clear();
        confirmation.answer = answer.yes;

        bool form2Shown = false;
        QString form2Text;
        QPoint form2Position;
        // Form2 comes up on the GUI thread while the worker waits for it.
        QTimer answerOnForm2;
        if (answer.asker != Asker::Scripted) {
            // With the scripted confirmation removed, the window has to ask through Form2.
            form->setConfirmationDialog(nullptr);
            form->Form2 = new TForm2(form.get());
            // Form2 starts with confirmed already set to 1, as after an earlier Yes. Escape must
            // still end the update.
            if (answer.asker == Asker::Form2Escape) form->Form2->confirmed = 1;
            // The timer polls every millisecond until Form2 is the active modal widget. It then
            // stops, so each row answers only once.
            QObject::connect(&answerOnForm2, &QTimer::timeout, [&] {
                if (QApplication::activeModalWidget() != form->Form2) return;
                answerOnForm2.stop();
                form2Shown = true;
                form2Text = form->Form2->ilbl1->text();
                form2Position = form->Form2->pos();
                if (answer.asker == Asker::Form2Escape) {
                    QTest::keyClick(form->Form2, Qt::Key_Escape);
                } else {
                    (answer.yes ? form->Form2->btn1 : form->Form2->btn2)->click();
                }
            });
            answerOnForm2.start(1);
        }
        // UPF runs the update; the question comes up while the worker waits for its answer.
        form->imgUPF->click();
        settle();

        EXPECT_EQ(lastLine(*form), QString::fromLatin1(answer.outcome));
        if (answer.asker == Asker::Scripted) {
            EXPECT_EQ(confirmation.questions, std::vector<std::string>{question.toStdString()});
        } else {
            EXPECT_TRUE(form2Shown);
            EXPECT_EQ(form2Text, question);
            // Form2 appears at the window's position offset by (170, 200).
            EXPECT_EQ(form2Position, form->pos() + QPoint(170, 200));
            // Form2 is hidden again after it has been answered.
            EXPECT_FALSE(form->Form2->isVisible());
        }
    }
}

TEST_F(ServoWindowTest, UnplugAndReplugOfTheAdapter) {
    start();
    // Unplugging alone is not noticed; refreshDevices makes the window look for devices again.
    simulator().unplug();
    form->refreshDevices();
    settle();
    // The last two log lines show the servo line still there from before, followed by the removal.
    EXPECT_EQ(lastLines(*form, 2), (QStringList{QStringLiteral("Servo plug-in!"), QStringLiteral("Adapter remove!")}));
    EXPECT_TRUE(form->imgConn->isHidden());
    EXPECT_FALSE(form->imgNoConn->isHidden());
    EXPECT_FALSE(form->tmr1->isActive());
    // The servo labels are cleared down to their prefixes.
    EXPECT_EQ(labelText("cxlblServoName"), QStringLiteral("Servo: "));
    EXPECT_EQ(labelText("cxlblFirm"), QStringLiteral("Version: "));
    EXPECT_EQ(form->rztrAngle->value(), 120);  // the editor keeps the last servo

    simulator().plug();
    form->refreshDevices();
    settle();
    // After the replug the whole log equals a fresh start, so the earlier lines are gone.
    EXPECT_EQ(form->cxm1->lines(),
              (QStringList{QStringLiteral("Info:USB Servo Adapter V1.3"), QStringLiteral("Adapter plug-in!")}));
    EXPECT_FALSE(form->imgConn->isHidden());
    EXPECT_TRUE(form->tmr1->isActive());
}

TEST_F(ServoWindowTest, FormDestroyGivesTheAdapterBackAndEndsTheCore) {
    start();
    // The test keeps a reference to the window's controller so it can check out the adapter
    // itself.
    link::HidController& controller = form->backend().controller();
    // Held by the window: not to be had twice.
    EXPECT_EQ(controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId), nullptr);

    // FormDestroy hands the adapter back, so a second check-out now succeeds.
    form->FormDestroy();
    link::HidDevice* const adapter =
        controller.checkOutById(open_values::kAdapterVendorId, open_values::kAdapterProductId);
    EXPECT_NE(adapter, nullptr);
    // The log and the request count are recorded so the test can prove that the commands, poll and
    // device look below reach nothing.
    const QStringList logBefore = form->cxm1->lines();
    const std::size_t requestsBefore = simulator().requests().size();
    form->vgcrnrbtnCornerButton1->click();
    settle();
    form->tmr1Timer();
    settle();
    form->refreshDevices();
    settle();
    EXPECT_EQ(form->cxm1->lines(), logBefore);
    EXPECT_EQ(simulator().requests().size(), requestsBefore);
    // The adapter checked out by the test is returned to the controller.
    controller.checkIn(adapter);
}

// ---- The window's own dialogs ----

// Runs `act` on the modal widget once it is up; closes a dialog that is left
// open after a few seconds, so that a fault ends the test instead of hanging it.
class ModalAnswer {
public:
    // The answer timer fires at zero delay, so it first runs inside the event loop of the modal
    // call that follows. For that reason the object must be built before the call that opens the
    // dialog. If no modal widget is up when the timer fires, act is never called.
    explicit ModalAnswer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        answer_.setSingleShot(true);
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) act_(modal);
        });
        answer_.start(0);
        watchdog_.setSingleShot(true);
        // The watchdog closes whichever modal widget is still up after 5000 ms, so a dialog left
        // unanswered returns instead of blocking the test.
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        watchdog_.start(5000);
    }

private:
    // Called at most once, with the modal widget that was active when the answer timer fired.
    std::function<void(QWidget*)> act_;
    QTimer answer_;
    QTimer watchdog_;
};

TEST_F(WindowTest, FileDialogsShowTheirFiltersAndReturnTheNameAsChosen) {
    // Without a scripted chooser the window opens real QFileDialogs, and the ModalAnswer inspects
    // and answers them.
    form->setFileChooser(nullptr);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QStringList openFilters{QStringLiteral("Servo config file(*.svo)"),
                                  QStringLiteral("Servo firewire file(*.sfw)")};
    const QStringList saveFilters{QStringLiteral("Servo config file(*.svo)")};
    const struct {
        const char* what;
        bool save;
        int filterIndex;
        const char* chosen;  // nullptr: cancelled
        const char* objectName;
        QStringList filters;
        int selectedFilter;
    } dialogs[] = {
        {"open, configuration entry, file that does not exist", false, 1, "absent.svo", "dlgOpen1", openFilters, 0},
        {"open, firmware entry", false, 2, "new.sfw", "dlgOpen1", openFilters, 1},
        {"open cancelled", false, 1, nullptr, "dlgOpen1", openFilters, 0},
        {"save without extension", true, 0, "servo", "dlgSave1", saveFilters, 0},
        {"save cancelled", true, 0, nullptr, "dlgSave1", saveFilters, 0},
    };
    for (const auto& row : dialogs) {
        SCOPED_TRACE(row.what);
        // An empty path marks the row as cancelled, and the dialog is rejected.
        const QString path = row.chosen ? directory.filePath(QString::fromLatin1(row.chosen)) : QString();
        QFileDialog* seen = nullptr;
        QString objectName;
        QStringList filters;
        QStringList shownFilters;  // as the dialog's filter list shows them
        QString selectedFilter;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
        bool confirmsOverwrite = true;
        // The value starts as a marker, so the emptiness check below passes only if the dialog's
        // own suffix was read.
        QString suffix = QStringLiteral("unset");
        const ModalAnswer answer([&](QWidget* modal) {
            seen = qobject_cast<QFileDialog*>(modal);
            if (seen == nullptr) return;
            objectName = seen->objectName();
            filters = seen->nameFilters();
            // The filter list as shown comes from the dialog's combo named fileTypeCombo. If the
            // combo is absent, shownFilters stays empty and the check below fails.
            if (const auto* combo = seen->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                for (int item = 0; item < combo->count(); ++item) shownFilters << combo->itemText(item);
            }
            selectedFilter = seen->selectedNameFilter();
            mode = seen->acceptMode();
            fileMode = seen->fileMode();
            confirmsOverwrite = !seen->testOption(QFileDialog::DontConfirmOverwrite);
            suffix = seen->defaultSuffix();
            if (path.isEmpty()) {
                seen->reject();
            } else {
                seen->selectFile(path);
                static_cast<QDialog*>(seen)->accept();  // as the dialog's own button does
            }
        });
        // The call blocks in the dialog's own loop while the ModalAnswer timer inspects and
        // answers it.
        const std::optional<std::string> result = row.save ? form->chooseSaveFile() : form->chooseOpenFile(row.filterIndex);

        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(objectName, QString::fromLatin1(row.objectName));
        EXPECT_EQ(filters, row.filters);
        EXPECT_EQ(shownFilters, row.filters);
        // The open filter index counts from 1, so index 2 selects the second entry in the list.
        // Save passes 0 and selects the only entry.
        EXPECT_EQ(selectedFilter, row.filters.at(row.selectedFilter));
        EXPECT_EQ(mode, row.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Every dialog uses AnyFile, which is why the open dialog accepts absent.svo, a file that
        // does not exist.
        EXPECT_EQ(fileMode, QFileDialog::AnyFile);
        // Only the save dialog sets DontConfirmOverwrite, so choosing an existing name asks no
        // question.
        EXPECT_EQ(confirmsOverwrite, !row.save);
        EXPECT_TRUE(suffix.isEmpty());
        if (path.isEmpty()) {
            EXPECT_FALSE(result.has_value());
        } else {
            EXPECT_EQ(result, std::optional<std::string>(path.toStdString()));
        }
    }
}

TEST_F(WindowTest, FileOpenedFromTheDesktopIsOfferedOnceByTheDialogOfItsKind) {
    form->setFileChooser(nullptr);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString firmware = directory.filePath(QStringLiteral("new.sfw"));
    // The offered file is to be preselected by the next dialog whose filter matches its kind.
    form->offerFile(firmware);
    // Each dialog is cancelled: what it showed is what counts.
    const auto shownSelection = [&](int filterIndex) {
        QStringList selected;
        const ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) return;
            selected = dialog->selectedFiles();
            dialog->reject();
        });
        EXPECT_FALSE(form->chooseOpenFile(filterIndex).has_value());
        return selected;
    };
    // OPEN's configuration dialog does not offer a firmware file ...
    EXPECT_FALSE(shownSelection(1).contains(firmware));
    // ... UPF's firmware dialog does, once.
    EXPECT_EQ(shownSelection(firmware::update_text::kFirmwareFilterIndex), QStringList{firmware});
    // A second firmware dialog no longer offers the file, because the offer is used up by the
    // first.
    EXPECT_FALSE(shownSelection(firmware::update_text::kFirmwareFilterIndex).contains(firmware));
}

TEST(CipherErrorBoxTest, BadKeyLengthIsShownInAModalBoxWithOk) {
    // The box reporter is installed and the previous one kept, so other tests still see the
    // original reporter.
    const cipher::ErrorReporter previous = cipher::setErrorReporter(showCipherErrorBox);
    QMessageBox* seen = nullptr;
    QString title;
    QString text;
    qsizetype buttons = 0;
    bool ownerless = false;
    cipher::TXAes aes;
    {
        // The ModalAnswer lives in its own block, so its timers are gone before the reporter is
        // restored.
        const ModalAnswer answer([&](QWidget* modal) {
            seen = qobject_cast<QMessageBox*>(modal);
            if (seen == nullptr) return;
            title = seen->windowTitle();
            text = seen->text();
            buttons = seen->buttons().size();
            ownerless = seen->parentWidget() == nullptr;
            seen->button(QMessageBox::Ok)->click();
        });
        // A key length of 20 is rejected, and the reporter shows a modal box that the answer
        // closes with Ok.
        aes.SetKeyLen(20);
    }
    cipher::setErrorReporter(previous);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(title, QStringLiteral("Error"));
    // The expected text is the message the cipher reports, compared exactly.
    EXPECT_EQ(text, QString::fromUtf8("密钥长度只能为16，24，32"));
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(ownerless);
    // After the rejected length, the key length is left at 16.
    EXPECT_EQ(aes.KeyLen(), 16);
}

}  // namespace
}  // namespace ps::app::test
