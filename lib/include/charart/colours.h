#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charart/bitmap.h"
#include "charart/rows.h"

namespace charart {

enum class GradientDirection { Horizontal, Vertical, Diagonal };

// Every direction, by the name options give it, in the order to list them.
struct GradientEntry {
    std::string_view name;
    GradientDirection direction;
    std::string_view meaning;
};
inline constexpr std::array<GradientEntry, 3> kGradientTable{{
    {"horizontal", GradientDirection::Horizontal, "left to right"},
    {"vertical", GradientDirection::Vertical, "top to bottom"},
    {"diagonal", GradientDirection::Diagonal, "top left to bottom right"},
}};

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

    bool operator==(const InkColours&) const = default;
};

// Colours for the art as a whole: its ink, and the paper under it (the
// format's own default when unset).
struct ArtColours {
    InkColours ink;
    std::optional<Colour> paper;

    bool operator==(const ArtColours&) const = default;
};

// The CSS colour names, in alphabetical order.
std::vector<std::string_view> colourNames();

// A CSS colour name (any case) or #rgb or #rrggbb.
std::optional<Colour> colourNamed(std::string_view text);

// An ink colour, a comma-separated gradient, "rainbow" or "picture", the
// keywords in any case; "picture" only where `pictureHeld` says there is a
// picture to take the colours of. Throws a usage Error naming `option` and
// quoting the whole text when it is none of these.
InkColours inkColoursNamed(std::string_view text, std::string_view option, bool pictureHeld = true);

// The same, or a usage Error naming `option` when the text is no colour.
Colour colourNamed(std::string_view text, std::string_view option);

// "horizontal", "vertical" or "diagonal", in any case; anything else is a
// usage Error naming `option`.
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
