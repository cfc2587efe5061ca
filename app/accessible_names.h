#pragma once
// Names for assistive technology (screen readers, test tools) of the main
// window's controls that show no caption of their own: each gets the caption
// of the label beside it, without the value the label also shows, so a
// control is never named by its value.

namespace ps::app {

class TForm1;

void nameControls(TForm1& form);

}  // namespace ps::app
