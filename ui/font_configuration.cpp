#include "font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <string>

#include "font_library.h"

namespace charart::ui {

void loadFontConfiguration()
{
    const std::string file = findFontConfiguration();
    FcConfig* current = FcConfigGetCurrent();
    if (file.empty() || !current)
        return;
    if (FcConfigParseAndLoad(current, reinterpret_cast<const FcChar8*>(file.c_str()), FcFalse))
        FcConfigBuildFonts(current);
}

}  // namespace charart::ui
