#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "charart/bitmap.h"

namespace charart {

// How the tones of a picture become ink and paper.
enum class ToneMethod {
    Keep,            // as it is: every pixel that is not pure white is ink
    Automatic,       // a photograph Floyd–Steinberg, a flat picture Cut
    FloydSteinberg,  // error diffusion to four neighbours
    Atkinson,        // error diffusion, three quarters of it, to six
    Ordered,         // an 8×8 Bayer matrix: a regular texture
    Cut,             // a pixel darker than Otsu's threshold is ink
    Outline,         // edges only, as line art
    // A pixel near the paper's colour is paper, any other ink: a flat
    // picture whose ink takes its colours keeps all of them.
    NearPaper,
};

// How near a pixel's colour must be to the paper's to be paper under
// ToneMethod::NearPaper: no channel more than this many levels of 255 off.
// JPEG's noise on a flat white stays within it; the palest colour a
// drawing means as ink (a light grey at 85 %, a pastel) does not.
inline constexpr int kNearPaper = 24;

// The dithers by the names options give them; "none" cuts.
struct DitherEntry {
    std::string_view name;
    ToneMethod method;
    std::string_view meaning;
};
inline constexpr std::array<DitherEntry, 4> kDitherTable{{
    {"floyd-steinberg", ToneMethod::FloydSteinberg, "error diffusion, the finest tone"},
    {"atkinson", ToneMethod::Atkinson, "error diffusion with more contrast"},
    {"ordered", ToneMethod::Ordered, "a regular Bayer pattern"},
    {"none", ToneMethod::Cut, "cut at the automatic threshold"},
}};

// The dither `name` names in kDitherTable; none for any other name.
inline std::optional<ToneMethod> ditherNamed(std::string_view name)
{
    for (const DitherEntry& entry : kDitherTable)
        if (entry.name == name)
            return entry.method;
    return std::nullopt;
}

inline constexpr int kMostToneLevels = 16;

// What is done to a picture's tones before they become ink and paper,
// each channel alike, in this order: stretched, given contrast, lightened
// and given gamma.
struct ToneAdjustment {
    // Stretch the tones to the full range: the luma below which the
    // darkest kLevelsClip of the picture lies becomes black, the one above
    // which the lightest kLevelsClip lies white. Unset, photographs take
    // kAutomaticLevels and flat pictures stay as they are.
    std::optional<bool> stretch{};
    // A percent, -100 to 100: 100 makes every tone white, -100 black.
    int brightness = 0;
    // A percent, -100 to 100: the tones spread from middle grey by
    // (100 + c) / 100 below 0, 100 / (100 - c) above, so -100 is flat grey
    // and 100 a cut at the middle.
    int contrast = 0;
    // 0.1 to 10: each tone, 0 to 1, becomes tone^(1 / gamma), so above 1
    // the middle tones lighten, below 1 they darken.
    double gamma = 1.0;

    // Whether the adjustment leaves every tone as it is.
    bool none() const { return stretch != true && brightness == 0 && contrast == 0 && gamma == 1.0; }
    bool operator==(const ToneAdjustment&) const = default;
};
inline constexpr double kLevelsClip = 0.005;
inline constexpr bool kAutomaticLevels = false;
inline constexpr int kMostBrightness = 100;
inline constexpr int kMostContrast = 100;
inline constexpr double kLeastGamma = 0.1;
inline constexpr double kMostGamma = 10.0;

// What is wrong with an adjustment, in a sentence naming the option
// (--brightness, --contrast, --gamma); empty when nothing is.
std::string toneAdjustmentProblem(const ToneAdjustment& adjustment);

// Sets what `option` (--levels, --brightness, --contrast or --gamma) sets
// to `value`, as a front end's option gives it: auto or none; a whole
// percent; a number. Throws a usage Error naming the option for any other
// value, or one out of its range.
void adjustToneOption(ToneAdjustment& adjustment, std::string_view option, std::string_view value);

// What is done to a picture once it is decoded, in this order.
struct PictureOptions {
    // Scale it to this many pixels across, keeping its aspect ratio; 0
    // keeps its size.
    long long width = 0;
    // A percent of white, 0 to 100: a pixel whose luma (Rec. 601 weights,
    // as Pillow's "L") is below it is ink and keeps its colour, every other
    // pixel becomes exactly white. Unset, the pixels stay as they are, so
    // any pixel that is not pure white is ink.
    std::optional<int> threshold;
    // How the picture's tones become ink and paper when no threshold is
    // set (see pictures/tone.h).
    ToneMethod tone = ToneMethod::Keep;
    // Ink and paper swap roles: what would be paper is ink, keeping its
    // colour, and what would be ink is pure white.
    bool invert = false;
    // Tone levels a dither spreads the picture over, 2 to kMostToneLevels:
    // the last is paper, and each ink pixel keeps its level in its high
    // byte (see toneLevelOf()). A cut, an outline or the picture as it is
    // give two.
    int levels = 2;
    // What is done to its tones first (see ToneAdjustment).
    ToneAdjustment adjustment{};
    // The paper's colour, when the ink takes the picture's colours: then
    // a flat picture's pixels near it are paper and every other pixel ink
    // (ToneMethod::NearPaper), where a cut would lose the colours on the
    // paper's side of the threshold.
    std::optional<Colour> paper{};

    // Whether the decoded picture is used as it is.
    bool asItIs() const
    {
        return width == 0 && !threshold && tone == ToneMethod::Keep && !invert && adjustment.none();
    }
};

// Decodes a picture held in memory, its format told by its first bytes:
// PNG, JPEG, GIF (the first frame) or WebP (the first frame of an
// animation). A pixel less than half opaque is paper (exactly white);
// other pixels keep their colour and lose their alpha. As viewers show it:
// turned upright as its Exif orientation says (JPEG, PNG, WebP), 16-bit
// samples as their top byte, CMYK and YCCK JPEGs in the colours Pillow
// gives them. A JPEG to be scaled to a width is decoded at the smallest
// DCT scale still at least that wide, then scaled: its pixels differ a
// little from a full-size decode's. Anything else is
// read as a Windows bitmap, with decodeBmp()'s messages. `name` names the
// file in messages: a damaged file fails as Input ("\"x.png\" is not a
// valid PNG picture: …"), one of more pixels than kMaxPixelBytes holds as
// Resource, before anything that size is allocated. A zero-byte buffer is
// an empty picture.
Bitmap decodePicture(std::span<const std::uint8_t> bytes, const std::string& name,
                     const PictureOptions& options = {});

// What decodePicture() does to a picture once it is decoded and upright,
// done to one decoded elsewhere (by the web page's browser), its alpha
// settled as settledPixel() settles it: how its tones become ink and
// paper is chosen on it as it is, then it is scaled and given its tones as
// `options` say. `name` names it in messages.
Bitmap preparePicture(Bitmap picture, const PictureOptions& options, const std::string& name);

// Reads and decodes the picture file at `path`, with readBmpFile()'s
// failures to open and read. A bitmap is read as far as its headers say;
// any other format a block at a time as its decoder asks, so a file (or
// a pipe) that goes on past what its picture can hold is refused after
// at most 64 MiB more than that ("… is not a valid PNG picture: it goes on
// past what a 1×1 picture needs"), never read whole.
Bitmap readPictureFile(const std::string& path, const PictureOptions& options = {});

}  // namespace charart
