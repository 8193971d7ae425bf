#include "font_configuration.h"

#include <exception>

#include "charart/font_library.h"

namespace charart::ui {

void loadFontConfiguration()
{
    try {
        FontLibrary::shared().makeCurrent();
    } catch (const std::exception&) {
        // Qt keeps fontconfig's own configuration; the first click meets the
        // same failure and shows it in the error box.
    }
}

}  // namespace charart::ui
