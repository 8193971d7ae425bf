#include "font_configuration.h"

#include <exception>

#include "charart/font_library.h"

namespace charart::ui {

FontLibrary& programFonts()
{
    // Lives as long as the program: there is nothing to save at exit, and
    // taking fontconfig's configuration down would only cost time.
    static FontLibrary* const library = new FontLibrary(FontLibrary::forProgram());
    return *library;
}

void loadFontConfiguration()
{
    try {
        programFonts().makeCurrent();
    } catch (const std::exception&) {
        // Qt keeps fontconfig's own configuration; the first click meets the
        // same failure and shows it in the error box.
    }
}

}  // namespace charart::ui
