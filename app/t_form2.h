#pragma once
// The firmware confirmation dialog Form2: a borderless 442 x 196 window with a
// warning text and "Yes" / "No". It only records the answer in `confirmed`;
// the firmware update sets the text and position, shows it modally and reads
// the answer. Text, position and answer stay as they are between showings.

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

    // The last answer: 1 after "Yes", 0 after "No"; 0 until either is
    // pressed. Closing the dialog otherwise leaves it as it was.
    int confirmed = 0;

    void btn1Click();
    void btn2Click();
    // Starts moving the dialog with the pointer (any mouse button on img1).
    void img1MouseDown();

    // How a window move is started; tests replace it. The default asks the
    // window system to move the dialog with the pointer.
    std::function<void()> startWindowMove;
};

}  // namespace ps::app
