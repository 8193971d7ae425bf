// The font work of a default run done straight with the libraries, for
// bench/fonts.py: the configuration charart builds, one match for the
// default face name, that face opened and the default text rendered, with
// none of the program's own layers. Without an argument it exits at once.
// What the first costs over the second is the floor under the program's
// own start-up, whatever it does above the libraries.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>

#include "fontconfig_setup.h"
#include "owned.h"
#include "settings.h"
#include "text_units.h"

using namespace charart;

int main(int argc, char**)
{
    if (argc < 2)
        return 0;
    const ConversionInputs defaults;
    const auto config = buildFontConfiguration(findFontConfiguration().standIns);
    const Owned<FcPattern, FcPatternDestroy> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(
                                                     std::string(fontEntry(defaults.fontChoice).faceName).c_str()));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Owned<FcPattern, FcPatternDestroy> match(FcFontMatch(config.get(), pattern.get(), &result));
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return 1;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face))
        return 1;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(characterHeight(sizeEntry(defaults.sizeChoice).points, kDefaultPpi)));
    long rows = 0;
    for (std::size_t pos = 0; pos < defaults.text.size();)
        if (!FT_Load_Char(face, nextCodePoint(defaults.text, pos), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            rows += face->glyph->bitmap.rows;
    std::printf("%s: %ld rows of ink\n", reinterpret_cast<const char*>(file), rows);
    return 0;
}
