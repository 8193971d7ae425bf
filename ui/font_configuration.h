#pragma once

namespace charart::ui {

// Adds the program's own font configuration to fontconfig's current one, so
// Qt resolves the window's face names (宋体) to the same faces the drawing
// canvas uses. Qt reads fontconfig while the application object starts, so
// this runs before that. Without the file, the system's configuration stays
// as it is.
void loadFontConfiguration();

}  // namespace charart::ui
