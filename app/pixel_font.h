#pragma once
// Fonts of the window are given by character height in pixels, not points,
// so that the fixed layout holds on any screen resolution.

#include <QFont>
#include <QString>

#include "app/font_substitutions.h"

namespace ps::app {

inline QFont pixelFont(const QString& family, int pixelHeight, bool bold = false, bool underline = false) {
    QFont font(installedFamily(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

}  // namespace ps::app
