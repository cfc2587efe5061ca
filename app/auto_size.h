#pragma once
// Labels that size themselves to their caption (the form's AutoSize labels).

class QLabel;

namespace ps::app {

// Sizes `label` to its caption in its font: at once, or, while the window
// keeps the label hidden, when it is shown again (before it is drawn). A
// hidden label's size shows nowhere, and measuring its text would load its
// font at start-up for nothing.
void autoSize(QLabel* label);

}  // namespace ps::app
