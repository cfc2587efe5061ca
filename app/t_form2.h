#pragma once
// The firmware confirmation dialog Form2: a borderless 442 x 196 window with a
// warning text and "Yes" / "No". It only records the answer in `confirmed`;
// the firmware update sets the text and position, shows it modally and reads
// the answer. Text and position stay as they are between showings; the answer
// does not: each showing starts with `confirmed` 0, so Escape, Alt+F4 or the
// window manager's close mean No. There is no default button (Enter answers
// nothing); No has the focus when the dialog appears.

#include <functional>

#include <QDialog>

class QLabel;
class QPushButton;

namespace ps::app {

class Picture;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 442;
    static constexpr int kHeight = 196;

    explicit TForm2(QWidget* parent = nullptr);

    // Components; owned by the dialog.
    Picture* img1;
    QLabel* ilbl1;
    QPushButton* btn1;
    QPushButton* btn2;

    // The answer of the current or last showing: 1 after "Yes", 0 after
    // "No" and 0 when the showing ended otherwise.
    int confirmed = 0;

    void btn1Click();
    void btn2Click();
    // Starts moving the dialog with the pointer (any mouse button on img1,
    // until that button is released).
    void img1MouseDown();

    // How a window move is started; tests replace it. The default asks the
    // window system to move the dialog with the pointer.
    std::function<void()> startWindowMove;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace ps::app
