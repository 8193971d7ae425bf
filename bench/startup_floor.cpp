// The font work of a default run done as directly as the libraries allow,
// for bench/fonts.py: the configuration charart builds, fontconfig's match
// for the default face name, that face opened with FreeType and the default
// text rendered, with none of the program's fonts, canvas or conversion.
// Without an argument it exits at once. What the first costs over the
// second is the floor under the program's own start-up.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>

#include "fonts/face_source.h"
#include "fonts/fontconfig_setup.h"
#include "charart/settings.h"
#include "text/units.h"

using namespace charart;

int main(int argc, char**)
{
    if (argc < 2)
        return 0;
    const ConversionInputs defaults;
    const auto config = buildFontConfiguration(findFontConfiguration().standIns);
    // The match alone: fontconfig's FcFontMatch for the name in Chinese.
    FaceList faces(config, std::string(fontEntry(defaults.fontChoice).faceName));
    const FaceSource* preferred = faces.at(0);
    if (!preferred)
        return 1;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, preferred->file.c_str(), preferred->index, &face))
        return 1;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(characterHeight(sizeEntry(defaults.sizeChoice).points, kDefaultPpi)));
    long rows = 0;
    for (std::size_t pos = 0; pos < defaults.text.size();)
        if (!FT_Load_Char(face, nextCodePoint(defaults.text, pos), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            rows += face->glyph->bitmap.rows;
    std::printf("%s: %ld rows of ink\n", preferred->file.c_str(), rows);
    return 0;
}
