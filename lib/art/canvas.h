#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charart/bitmap.h"
#include "art/faces.h"
#include "pictures/ink_band.h"

namespace charart {

class Font;
struct Glyph;

// Rows that drawing a text at y may change, relative to y: its extent box
// plus any glyph overhang above or below it.
struct Reach {
    int top = 0;
    int bottom = 0;
};

// A text laid out once, for its extent box, its reach and its drawing alike.
struct TextLayout {
    struct Placed {
        std::shared_ptr<const Glyph> glyph;
        int pen = 0;       // from the text's left edge
        int baseline = 0;  // from the text's top
    };
    std::vector<Placed> glyphs;
    int width = 0;  // of the extent box, which is one line tall
    Reach reach;
};

// Draws text on a bitmap the way a window toolkit's canvas does: the text's
// whole extent box is painted white first, then the glyphs go on top in the
// ink colour, clipped to the bitmap.
//
// The canvas may look at a band of a taller surface: `originY` is the
// surface row that the bitmap's first row holds, and `surfaceHeight` the
// surface's full height. Reads and writes use surface coordinates.
class Canvas {
public:
    Canvas(Bitmap& bitmap, Faces& faces) : bitmap_(&bitmap), faces_(faces), surfaceHeight_(bitmap.height()) {}
    // Drawing on a band of ink bits instead: the blank surface, where a
    // pixel is white or ink and a bit tells which.
    Canvas(InkBand& band, Faces& faces) : band_(&band), faces_(faces), surfaceHeight_(band.height()) {}

    void setInk(Colour ink) { ink_ = ink; }
    // Whether a colour glyph draws in its own colours rather than the ink's.
    void setGlyphColours(bool own) { glyphColours_ = own; }

    void setBand(long long originY, long long surfaceHeight);

    // The square cell, `size` pixels each way from the text's top left,
    // that a unit of single-byte characters must stay inside (0: none). Such
    // a unit is moved into it where it has room, and condensed across only
    // when it is wider than the cell.
    void setCell(int size) { cell_ = size; }

    TextLayout layout(std::string_view text);
    // A run of clusters in logical order, shaped whole, as wide as its
    // advance but no wider than `widest`: a wider one is condensed across,
    // as a pair too wide for its cell is.
    TextLayout runLayout(std::string_view text, int widest);
    void textOut(long long x, long long y, const TextLayout& layout);

    // The same, for a text laid out only for the one use.
    using Reach = charart::Reach;
    Reach reach(std::string_view text) { return layout(text).reach; }
    // Rows that any unit made of `characters` may reach, placed in its cell.
    Reach reachBound(std::string_view characters);
    void textOut(long long x, long long y, std::string_view text) { textOut(x, y, layout(text)); }

    Colour pixel(long long x, long long y) const
    {
        return y < 0 || y >= surfaceHeight_ ? kInvalidColour : bitmap_->pixel(x, y - originY_);
    }

    // The pixels of surface row y that the bitmap holds, left to right;
    // empty outside the surface.
    std::span<const Colour> row(long long y) const
    {
        const long long local = y - originY_;
        if (y < 0 || y >= surfaceHeight_ || local < 0 || local >= bitmap_->height())
            return {};
        return {bitmap_->row(int(local)), std::size_t(bitmap_->width())};
    }

    Font& font() { return faces_.font(); }
    Font& halfWidthFont() { return faces_.halfWidthFont(); }

private:
    void fillWhite(long long x, long long y, int width, int height);
    template <typename Draw>
    void forEachGlyphRow(long long x, long long y, const TextLayout& layout, Draw draw);
    void drawInk(long long x, long long y, const TextLayout& layout);
    void drawInkBits(long long x, long long y, const TextLayout& layout);
    long long targetWidth() const { return bitmap_ ? bitmap_->width() : band_->width(); }
    long long targetHeight() const { return bitmap_ ? bitmap_->height() : band_->height(); }
    void fitInCell(TextLayout& layout);
    void condenseAcross(TextLayout& layout, int width);
    void condenseDown(TextLayout& layout, int height);
    // The most boxes a shaped cluster or run reaches down, from its box's
    // top: a letter under a stack of accents is squeezed to it, so that
    // what the streamed bands keep (reachBound) holds all of its ink.
    static constexpr int kTallestShaped = 3;
    TextLayout shapedLayout(std::string_view text);
    TextLayout characterLayout(std::string_view text);

    Bitmap* bitmap_ = nullptr;
    InkBand* band_ = nullptr;
    Faces& faces_;
    Colour ink_ = kBlack;
    bool glyphColours_ = false;
    int cell_ = 0;
    long long originY_ = 0;
    long long surfaceHeight_;
};

}  // namespace charart
