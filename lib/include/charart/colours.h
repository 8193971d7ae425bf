#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charart/art.h"
#include "charart/bitmap.h"

namespace charart {

enum class GradientDirection { Horizontal, Vertical, Diagonal };

// The colours ink pieces take where a format can show them.
struct InkColours {
    // One colour for all ink, or the stops of a gradient across the art,
    // evenly spaced from its first piece to its last.
    std::vector<Colour> stops{kBlack};
    GradientDirection direction = GradientDirection::Horizontal;
    // Each ink piece takes the colour of the surface under it.
    bool fromPicture = false;
    // Each ink piece takes the colour of the glyph drawn there: a colour
    // glyph's (an emoji's) own, black for any other.
    bool fromGlyphs = false;
};

// Colours for the art as a whole: its ink, and the paper under it (the
// format's own default when unset).
struct ArtColours {
    InkColours ink;
    std::optional<Colour> paper;
};

// The CSS colour names, in alphabetical order.
std::vector<std::string_view> colourNames();

// A CSS colour name (any case) or #rgb or #rrggbb.
std::optional<Colour> colourNamed(std::string_view text);

// An ink colour, a comma-separated gradient, "rainbow" or "picture".
// Throws a usage Error naming `option` when the text is none of these.
InkColours inkColoursNamed(std::string_view text, std::string_view option);

// The same, or a usage Error naming `option` when the text is no colour.
Colour colourNamed(std::string_view text, std::string_view option);

// "horizontal", "vertical" or "diagonal"; anything else is a usage Error
// naming `option`.
GradientDirection gradientNamed(std::string_view text, std::string_view option);

// "#rrggbb".
std::string hexColour(Colour colour);

// The index, 16 to 255, of the nearest colour of the 256-colour terminal
// palette's colour cube and grey ramp; the first sixteen are left out, as
// every terminal theme makes them its own.
int nearestPaletteIndex(Colour colour);

// The colour of each ink piece of an art of `size`.
class InkPainter {
public:
    InkPainter(const InkColours& colours, ArtSize size);
    // The colour of ink piece `x` of row `y`.
    Colour at(long long x, long long y, const MaskRow& row) const;

private:
    Colour along(double position) const;

    InkColours colours_;
    ArtSize size_;
};

}  // namespace charart
