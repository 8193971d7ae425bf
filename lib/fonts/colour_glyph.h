#pragma once

#include "fonts/font.h"

typedef struct FT_GlyphSlotRec_* FT_GlyphSlot;

namespace charart {

// A colour glyph (an emoji's bitmap, drawn at its face's one strike size)
// scaled down to fit an em square of `pixelHeight` pixels, on the baseline
// so that it is centred in a box `ascent` pixels above it and
// `pixelHeight - ascent` below. A pixel is ink where the glyph is at least
// half opaque, and keeps the glyph's colour there.
void takeColourGlyph(FT_GlyphSlot slot, int pixelHeight, int ascent, Glyph& glyph);

}  // namespace charart
