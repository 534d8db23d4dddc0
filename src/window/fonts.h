#pragma once

#include <QFont>

namespace window {

// The window's fonts. Where the machine lacks one, Qt's substitution table points it at a
// font that has the glyphs (Noto CJK on Linux), so Chinese never shows as boxes.
void installFontSubstitutes();
QFont defaultFont(); // 宋体 9 pt, the window's own
QFont valueFont();   // 宋体 36 pt
QFont unitFont();    // Perpetua Titling MT 18 pt, weight 300
QFont buttonFont();  // 宋体 14.25 pt bold

} // namespace window
