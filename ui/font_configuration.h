#pragma once

namespace charart {
class FontLibrary;
}

namespace charart::ui {

// The window's fonts, with the program's own configuration.
FontLibrary& programFonts();

// Makes the font configuration the drawing canvas uses fontconfig's current
// one, so Qt resolves the window's face names (宋体) to the same faces as
// the art. Qt reads fontconfig while the application object starts, so
// this runs before that.
void loadFontConfiguration();

}  // namespace charart::ui
