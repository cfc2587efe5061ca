#pragma once
// How the GUI shows the cipher component's errors (a key length it does not
// take): a modal message box with the component's caption and text, an OK
// button and no owner window. main() installs it with
// ps::cipher::setErrorReporter; returns when the user has closed the box.

#include <string_view>

namespace ps::app {

// text and caption are UTF-8.
void showCipherErrorBox(std::string_view text, std::string_view caption);

}  // namespace ps::app
