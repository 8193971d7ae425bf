#include "fonts/colour_glyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "charart/bitmap.h"

namespace charart {

void takeColourGlyph(FT_GlyphSlot slot, int pixelHeight, int ascent, Glyph& glyph)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    const int sourceWidth = int(bitmap.width);
    const int sourceRows = int(bitmap.rows);
    const int larger = std::max({sourceWidth, sourceRows, 1});
    glyph.width = std::max(1, sourceWidth * pixelHeight / larger);
    glyph.rows = std::max(1, sourceRows * pixelHeight / larger);
    if (sourceWidth == 0 || sourceRows == 0)
        glyph.width = glyph.rows = 0;
    glyph.advance = pixelHeight;
    glyph.left = (pixelHeight - glyph.width) / 2;
    glyph.top = ascent - (pixelHeight - glyph.rows) / 2;
    glyph.bits.assign((std::size_t(glyph.width) * std::size_t(glyph.rows) + 7) / 8 + kGlyphBitsSlack, 0);
    glyph.colours.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), kWhite);
    glyph.ink = false;
    // Each pixel averages the block of the strike's pixels it covers. The
    // strike's colours are premultiplied by their opacity.
    for (int y = 0; y < glyph.rows; ++y) {
        const int y0 = y * sourceRows / glyph.rows;
        const int y1 = std::max(y0 + 1, (y + 1) * sourceRows / glyph.rows);
        for (int x = 0; x < glyph.width; ++x) {
            const int x0 = x * sourceWidth / glyph.width;
            const int x1 = std::max(x0 + 1, (x + 1) * sourceWidth / glyph.width);
            unsigned long blue = 0, green = 0, red = 0, alpha = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* row = bitmap.buffer + std::ptrdiff_t(sy) * bitmap.pitch;
                for (int sx = x0; sx < x1; ++sx) {
                    blue += row[4 * sx];
                    green += row[4 * sx + 1];
                    red += row[4 * sx + 2];
                    alpha += row[4 * sx + 3];
                }
            }
            const auto count = static_cast<unsigned long>((y1 - y0) * (x1 - x0));
            if (alpha * 2 < 255 * count)
                continue;
            const std::size_t bit = std::size_t(y) * std::size_t(glyph.width) + std::size_t(x);
            glyph.bits[bit >> 3] |= std::uint8_t(1u << (bit & 7));
            glyph.ink = true;
            const auto straight = [&](unsigned long sum) {
                return std::uint8_t(std::min(255UL, sum * 255 / alpha));
            };
            // Pure white is the surface's blank, so white ink is kept a shade
            // off it.
            const Colour own = makeColour(straight(red), straight(green), straight(blue));
            glyph.colours[bit] = own == kWhite ? makeColour(0xFE, 0xFE, 0xFE) : own;
        }
    }
}

}  // namespace charart
