#pragma once
// The window asks for the fonts of its original platform. On systems without
// them the metric-compatible Liberation fonts stand in, so texts keep their
// widths and the fixed layout holds.

namespace ps::app {

// Maps "Arial" and "MS Sans Serif" to "Liberation Sans", "Agency FB" and
// "Arial Narrow" to "Liberation Sans Narrow". Call once after the application
// object exists and before any window is created.
void installFontSubstitutions();

}  // namespace ps::app
