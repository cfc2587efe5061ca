#pragma once
// The yes/no question the firmware update asks when it cannot tell the
// attached servo's model. The GUI answers it with the dialog Form2 (TForm2):
// the question goes into its label ilbl1, the dialog is placed with its left
// edge kDialogLeftOffset pixels right of the main window's left edge and its
// top edge kDialogTopOffset pixels below the main window's top edge (screen
// coordinates), shown modally, and its field `confirmed` read afterwards
// (nonzero means Yes). The command line and the tests answer it their own way.

#include <string>

namespace ps::firmware {

inline constexpr int kDialogLeftOffset = 170;
inline constexpr int kDialogTopOffset = 200;

class ConfirmationDialog {
public:
    virtual ~ConfirmationDialog() = default;
    // Shows `question` and waits for the answer: true for Yes, false for No
    // (also when the dialog was closed otherwise and No was the last answer).
    // Runs on the core's thread; the core makes no exchange meanwhile.
    virtual bool confirm(const std::string& question) = 0;
};

}  // namespace ps::firmware
