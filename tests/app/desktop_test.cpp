// What a desktop expects of the window: names for assistive technology, the
// application icon and desktop file name, and a log that can be copied and
// saved.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "app/application.h"
#include "app/corner_button.h"
#include "app/log_memo.h"
#include "app/picture.h"
#include "app/spin_edit.h"
#include "app/track_bar.h"
#include "app/t_form2.h"
#include "window_fixture.h"

namespace ps::app::test {
namespace {

// Roles of the things a user works with or reads.
bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::Graphic:
    case QAccessible::ScrollBar:
    case QAccessible::Indicator:
        return true;
    default:
        return false;
    }
}

// Every visible control below `node`, as "objectName (role)" with its name.
void walk(QAccessibleInterface* node, std::vector<std::pair<std::string, QString>>& controls) {
    if (node == nullptr || node->state().invisible) return;
    if (isControl(node->role())) {
        const QObject* object = node->object();
        const QString who = object != nullptr ? object->objectName() : QString();
        controls.emplace_back(who.toStdString() + " (role " + std::to_string(node->role()) + ")",
                              node->text(QAccessible::Name));
    }
    for (int index = 0; index < node->childCount(); ++index) walk(node->child(index), controls);
}

TEST_F(WindowTest, EveryVisibleControlHasAnAccessibleName) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    std::vector<std::pair<std::string, QString>> controls;
    walk(QAccessible::queryAccessibleInterface(form.get()), controls);
    EXPECT_GE(controls.size(), 25u);
    for (const auto& [who, name] : controls) EXPECT_FALSE(name.trimmed().isEmpty()) << who << " has no name";

    // Names come from captions and labels, not from values.
    const struct {
        QWidget* widget;
        const char* name;
    } named[] = {
        {form->cbbLostPPM, "Lose PPM Protection"},
        {form->rztrAngle, "Servo Angle"},
        {form->rztrSensi, "Sensitivity"},
        {form->edtL2Time, "Level 2 time"},
        {form->edtL3PWM, "Level 3 PWM"},
        {form->cxm1, "Message log"},
        {form->vgcrnrbtnCornerButton5, "UPF"},
        {form->ckOLpro, "Over Load Protection"},
        {form->imgNoConn, "Adapter not connected"},
    };
    for (const auto& row : named) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row.widget);
        ASSERT_NE(node, nullptr) << row.name;
        QString name = node->text(QAccessible::Name);
        if (node->role() == QAccessible::ComboBox && name == QStringLiteral("Release")) {
            // Qt on Linux names a combo box by its value, as AT-SPI expects,
            // and gives its label by the label relation.
            const auto labels = node->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1);
            name = labels.first().first->text(QAccessible::Name);
        }
        EXPECT_EQ(name, QString::fromLatin1(row.name));
    }

    // The FamilyB page, when it shows, is named too.
    form->showEditorPage(params::EditorPage::FamilyB);
    controls.clear();
    walk(QAccessible::queryAccessibleInterface(form.get()), controls);
    for (const auto& [who, name] : controls) EXPECT_FALSE(name.trimmed().isEmpty()) << who << " has no name";
}

TEST(DesktopTest, ApplicationHasItsIconAndDesktopFileName) {
    const QIcon icon = Application::icon();
    ASSERT_FALSE(icon.isNull());
    // Rendered from the SVG at build time in the sizes window managers use.
    for (int size : {16, 24, 32, 48, 64}) {
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0) << size;
    }
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("program-software"));
}

TEST_F(WindowTest, LogCanBeCopiedAndSaved) {
    form->cxm1->appendLine(QStringLiteral("Info:Servo-Adapter"));
    form->cxm1->appendLine(QStringLiteral("Adapter plug-in!"));
    const QString text = QStringLiteral("V0.147\nInfo:Servo-Adapter\nAdapter plug-in!");

    form->cxm1->selectAll();
    form->cxm1->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("servo.log"));
    int asked = 0;
    QString answer = path;
    form->cxm1->chooseLogFile = [&] {
        ++asked;
        return answer;
    };
    std::unique_ptr<QMenu> menu(form->cxm1->createContextMenu(QPoint(4, 4)));
    QAction* save = menu->findChild<QAction*>(QStringLiteral("saveLog"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save log"));
    save->trigger();
    EXPECT_EQ(asked, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text + QLatin1Char('\n'));
    file.close();

    // Cancelled: nothing written. Unwritable: the error display says so and
    // the log stays.
    answer.clear();
    form->cxm1->saveLog();
    ErrorRecorder errors;
    answer = directory.filePath(QStringLiteral("no/such/dir/servo.log"));
    save->trigger();
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages.front(), QStringLiteral("Cannot create file ") + answer);
    EXPECT_EQ(form->cxm1->toPlainText(), text);
}

}  // namespace
}  // namespace ps::app::test
