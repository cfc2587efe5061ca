#include "app/t_form2.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "app/artwork.h"
#include "app/error_display.h"
#include "app/picture.h"
#include "app/pixel_font.h"
#include "app/window_move.h"

namespace ps::app {
TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), img1(new Picture(this)),
      ilbl1(new QLabel(this)), btn1(new QPushButton(QStringLiteral("Yes"), this)),
      btn2(new QPushButton(QStringLiteral("No"), this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11, false));
    QPalette face = palette();
    face.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(face);
    // The stored position; the firmware update replaces it before each showing.
    move(652, 439);

    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(0, 0, kWidth, kHeight);
    img1->setPicture(artwork::dialogBackground, Picture::Drawing::Stretched);

    ilbl1->setObjectName(QStringLiteral("ilbl1"));
    ilbl1->setGeometry(16, 48, 417, 64);
    ilbl1->setFont(pixelFont(QStringLiteral("Arial"), 13, false));
    ilbl1->setWordWrap(true);
    ilbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ilbl1->setTextFormat(Qt::PlainText);
    QPalette white = ilbl1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ilbl1->setPalette(white);
    ilbl1->setText(QStringLiteral("ilbl1"));

    const QFont buttonFont = pixelFont(QStringLiteral("MS Sans Serif"), 13, true);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(56, 138, 113, 33);
    btn1->setFont(buttonFont);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setGeometry(264, 138, 113, 33);
    btn2->setFont(buttonFont);
    setTabOrder(btn1, btn2);

    // No default button: Enter answers nothing, the user presses Yes or No
    // (with the mouse, or Space on the focused button).
    for (QPushButton* button : {btn1, btn2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    startWindowMove = [this] { moveWithPointer(*this); };

    connect(btn1, &QPushButton::clicked, this, [this] { guarded([this] { btn1Click(); }); });
    connect(btn2, &QPushButton::clicked, this, [this] { guarded([this] { btn2Click(); }); });
    connect(img1, &Picture::mouseDown, this, [this] { guarded([this] { img1MouseDown(); }); });
}

void TForm2::btn1Click() {
    confirmed = 1;
    close();
}

void TForm2::btn2Click() {
    confirmed = 0;
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    // An answer belongs to one showing: a Yes given before must not start
    // the next update when this one is closed without an answer.
    confirmed = 0;
    btn2->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void TForm2::img1MouseDown() {
    if (startWindowMove) startWindowMove();
}

}  // namespace ps::app
