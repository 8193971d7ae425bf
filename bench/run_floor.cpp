// The least a whole run of charart-cli on the blank surface could cost,
// for bench/pipeline.py: the program's font configuration read and the
// face matched as it does; each distinct character of standard input
// rendered once, with the program's load flags; every pixel of the art
// touched once; and output of the art's exact size written once. Nothing
// is laid out, drawn, kept or sampled.
//
//   charart_run_floor SIZE_LETTER < TEXT > OUTPUT
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "fonts/face_source.h"
#include "fonts/fontconfig_setup.h"
#include "charart/settings.h"
#include "text/units.h"

using namespace charart;

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] < 'A' || argv[1][0] > 'D')
        return 2;
    const SizeEntry& size = sizeEntry(argv[1][0] - 'A');
    const std::string text(std::istreambuf_iterator<char>(std::cin), {});

    const ConversionInputs defaults;
    const auto config = buildFontConfiguration(findFontConfiguration().standIns);
    FaceList faces(config, std::string(fontEntry(defaults.fontChoice).faceName));
    const FaceSource* preferred = faces.at(0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!preferred || FT_Init_FreeType(&library) ||
        FT_New_Face(library, preferred->file.c_str(), preferred->index, &face))
        return 1;
    const int pixelHeight = characterHeight(size.points, kDefaultPpi);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight));
    // The program's load flags: unhinted up to 16 pixels, light hinting above.
    const FT_Int32 flags = pixelHeight <= 16 ? FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT;

    std::unordered_set<char32_t> seen;
    long long units = 0;
    long long ink = 0;
    for (std::size_t pos = 0; pos < text.size(); ++units) {
        const char32_t c = nextCodePoint(text, pos);
        if (!seen.insert(c).second)
            continue;
        if (FT_Load_Char(face, c, flags) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
            ink += face->glyph->bitmap.rows;
    }

    // Every pixel once: one byte each, a cell at a time.
    const std::size_t cell = std::size_t(size.cellPitch) * std::size_t(size.cellPitch);
    std::vector<unsigned char> pixels(cell);
    for (long long unit = 0; unit < units; ++unit) {
        std::memset(pixels.data(), int(unit & 1), cell);
        ink += pixels[std::size_t(unit) % cell];
    }

    // The art's bytes once, through a buffer of a few rows: rows of pitch
    // pieces, three bytes a piece.
    const std::string piece = "■";
    std::string row;
    for (int x = 0; x < size.cellPitch; ++x)
        row += piece;
    row += '\n';
    std::string chunk;
    while (chunk.size() < (std::size_t(1) << 16))
        chunk += row;
    std::size_t left = std::size_t(units) * std::size_t(size.cellPitch) * row.size();
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, chunk.data(), std::min(left, chunk.size()));
        if (n <= 0)
            return 1;
        left -= std::size_t(n);
    }
    // What was rendered and touched is used, so none of it is optimised away.
    return ink < 0 ? 1 : 0;
}
