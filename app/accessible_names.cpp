#include "app/accessible_names.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

#include "app/log_memo.h"
#include "app/picture.h"
#include "app/spin_edit.h"
#include "app/t_form1.h"
#include "app/track_bar.h"

namespace ps::app {

void nameControls(TForm1& form) {
    const struct {
        QWidget* widget;
        const char* name;
    } names[] = {
        // FamilyA page: the captions of the value labels and of the level rows.
        {form.rztrAngle, "Servo Angle"},
        {form.rztrNeutral, "Servo Neutral"},
        {form.rztrDamping, "Damping Factor"},
        {form.rztrPWM, "PWM Power"},
        {form.rztrSensi, "Sensitivity"},
        {form.rztrPPM, "PPM Range"},
        {form.cbbLostPPM, "Lose PPM Protection"},
        {form.edtL1Time, "Level 1 time"},
        {form.edtL1PWM, "Level 1 PWM"},
        {form.edtL2Time, "Level 2 time"},
        {form.edtL2PWM, "Level 2 PWM"},
        {form.edtL3Time, "Level 3 time"},
        {form.edtL3PWM, "Level 3 PWM"},
        // FamilyB page.
        {form.rztr3, "PWM Power"},
        {form.rztr2, "ProPTL"},
        // Main page.
        {form.cxm1, "Message log"},
        {form.cxm1->verticalScrollBar(), "Message log scroll bar"},
        {form.imgConn, "Adapter connected"},
        {form.imgNoConn, "Adapter not connected"},
        {form.img8, "Support"},
        {form.img1, "Program Software"},
    };
    for (const auto& entry : names) entry.widget->setAccessibleName(QString::fromLatin1(entry.name));
    // On Linux a combo box is announced by its value and its label comes
    // from the label relation: lbl7 is its label.
    form.lbl7->setBuddy(form.cbbLostPPM);
    // The banners move the borderless window.
    for (QWidget* banner : {static_cast<QWidget*>(form.img1), static_cast<QWidget*>(form.img2)}) {
        banner->setAccessibleDescription(QStringLiteral("Drag to move the window"));
    }
}

}  // namespace ps::app
