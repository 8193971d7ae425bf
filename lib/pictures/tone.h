#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "charart/bitmap.h"
#include "charart/picture_file.h"

namespace charart {

// A picture is flat, a logo, a drawing or a screenshot of text rather than
// a photograph, when its 16 most common colours cover at least 85 % of it,
// colours counted alike when their channels agree in their top five bits
// (32 levels each), and counted on at most 256 × 256 pixels spread evenly
// over it. Logos and screenshots saved as JPEG score 89 % and more,
// photographs, even of fog at a third of the contrast, 81 % and less.
// Since a grey picture has at most 32 such colours, its 16 most common
// exact luma levels (0 to 255) must also cover at least 70 % of it, and
// the 15 after its commonest a third of the rest: so the rule looks at
// how the tones are spread, not at how many channels carry them, a grey
// photograph and its RGB copy are alike, and one on a plain ground (an
// x-ray on black) is still a photograph.
bool isFlatPicture(const Bitmap& picture);

// What ToneMethod::Automatic stands for on this picture, decoded and not
// yet scaled, so that the edges scaling blends do not count: a photograph
// Floyd–Steinberg, a flat picture Cut, or NearPaper when the ink
// `keepsColours` of the picture. Any other method stands for itself.
ToneMethod resolveTone(ToneMethod method, const Bitmap& picture, bool keepsColours = false);

// What `adjustment` makes of each level of a channel, 0 to 255, on this
// picture: its stretch is measured on the picture as decoded, before
// scaling blends its lightest and darkest specks away. Unless it says
// otherwise, a photograph's tones are stretched as kAutomaticLevels says
// and a flat picture's are not. None when every level stays.
using ToneTable = std::array<std::uint8_t, 256>;
std::optional<ToneTable> toneTable(const Bitmap& picture, const ToneAdjustment& adjustment, bool photograph);
// Gives every channel of every pixel its level in `table`.
void applyToneTable(Bitmap& picture, const ToneTable& table);

// Otsu's threshold over the picture's luma, 0 to 255: a pixel of luma at
// or below it is ink. A picture of one grey level is cut at the middle.
int otsuThreshold(const Bitmap& picture);

// A tone level for each pixel, row after row: 0 the darkest, `levels` - 1
// the lightest (paper). Cut, Outline and NearPaper (near `paper`) give
// only those two; the dithers spread the levels between. `method` is
// neither Keep nor Automatic.
std::vector<std::uint8_t> toneLevels(const Bitmap& picture, ToneMethod method, int levels, Colour paper = kWhite);

// Makes the picture's tones `levels` levels as `method` says (Automatic
// already resolved): the lightest is paper, pure white; any other is ink,
// which keeps its colour (pure white becoming the nearest colour that is
// not) and holds its level in its high byte. `invert` turns the levels
// upside down first.
void applyTone(Bitmap& picture, ToneMethod method, bool invert, int levels, Colour paperColour = kWhite);

}  // namespace charart
