#pragma once
// The window asks for the fonts of its original platform. On systems without
// them the metric-compatible Liberation fonts stand in, so texts keep their
// widths and the fixed layout holds.

#include <QString>

namespace ps::app {

// Maps "Arial" and "MS Sans Serif" to "Liberation Sans", "Agency FB" and
// "Arial Narrow" to "Liberation Sans Narrow". Call once after the application
// object exists and before any window is created.
void installFontSubstitutions();

// The family the window's fonts are made with: the family itself where it is
// installed, else its first installed substitute, else the family itself.
// Naming an installed family spares the font matcher a miss and the search
// for fallbacks that follows it, for every size and weight of the family.
QString installedFamily(const QString& family);

}  // namespace ps::app
