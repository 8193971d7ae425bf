#include <algorithm>

#include "art/canvas.h"
#include "fonts/font.h"
#include "fonts/shaping.h"
#include "text/clusters.h"

namespace charart {

// A shaped cluster keeps to its box as a single character does: moved down
// when it reaches above it, up when below, as long as it fits; one taller
// than kTallestShaped boxes is squeezed to that.
TextLayout Canvas::shapedLayout(std::string_view text)
{
    const ShapedRun run = faces_.shaper().shape(text);
    TextLayout out;
    out.width = run.width;
    const int height = font().height();
    bool any = false;
    int top = 0;
    int bottom = 0;
    for (const ShapedRun::Placed& placed : run.glyphs) {
        const int baseline = font().ascent() - placed.rise;
        const Glyph& g = *placed.glyph;
        if (g.rows > 0 && g.width > 0) {
            top = any ? std::min(top, baseline - g.top) : baseline - g.top;
            bottom = any ? std::max(bottom, baseline - g.top + g.rows) : baseline - g.top + g.rows;
            any = true;
        }
        out.glyphs.push_back({placed.glyph, placed.pen, baseline});
    }
    int shift = 0;
    if (any && (top < 0 || bottom - top > height))
        shift = -top;
    else if (any && bottom > height)
        shift = height - bottom;
    for (TextLayout::Placed& placed : out.glyphs)
        placed.baseline += shift;
    out.reach = {std::min(0, top + shift), std::max(height, bottom + shift)};
    condenseDown(out, kTallestShaped * height);
    return out;
}

TextLayout Canvas::runLayout(std::string_view text, int widest)
{
    TextLayout out = shapedLayout(composed(text));
    if (out.width > widest)
        condenseAcross(out, widest);
    return out;
}

}  // namespace charart
