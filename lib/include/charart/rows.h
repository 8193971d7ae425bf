#pragma once

// The shape of the art and its rows: what the grid, the colours and the
// writers share, apart from how the art is drawn.

#include <cstddef>
#include <cstdint>
#include <span>

#include "charart/bitmap.h"

namespace charart {

// How a text's units are placed in a grid of square cells, one unit each.
// The defaults give the window's single column: the whole text one line,
// top to bottom.
struct GridOptions {
    // Split the text into lines at LF, CR LF and CR. Line breaks at the end
    // make no empty line; an empty line inside the text is a line of no units.
    bool splitLines = false;
    // Each line a band of cells left to right, the bands top to bottom.
    // Otherwise each line is a column top to bottom, the columns right to
    // left with the first line rightmost, as vertical Chinese is written.
    bool horizontal = false;
    // The most display columns a row of art may take; 0 for no limit. A line
    // that would pass it wraps onto the next band; columns that would pass
    // it start a new block of columns below.
    long long width = 0;
    // Display columns one piece of art takes where the art is shown: the
    // writer knows (see pieceColumns()). Only a width consults it, and a
    // piece of no width never fills a row.
    long long pieceColumns = 1;
};

// How many rows the conversion gives, and how many pieces each row holds:
// the grid's size in pixels, or more (see DrawingOptions::atLeast).
struct ArtSize {
    long long rows = 0;
    long long pieces = 0;
};

// How big the surface the art is drawn on is, in pixels.
struct SurfaceSize {
    long long width;
    long long height;
};

// One row of the art: whether each piece is ink, and the colour of the
// surface under it. A piece is ink unless its pixel is exactly white; a
// pixel outside the surface is ink.
class MaskRow {
public:
    // A row of a picture: `inside` of its pieces lie on `pixels`.
    MaskRow(const std::uint8_t* bits, long long pieces, const Colour* pixels, long long inside)
        : bits_(bits), pieces_(pieces), pixels_(pixels), inside_(inside)
    {
    }
    // A row of the blank surface, where ink is `ink` and the rest white.
    MaskRow(const std::uint8_t* bits, long long pieces, Colour ink)
        : bits_(bits), pieces_(pieces), pixels_(nullptr), inside_(pieces), ink_(ink)
    {
    }

    // A row of braille characters instead (--dots): each piece a pattern of
    // eight dots, a bit a dot as Unicode numbers them (dot 1 the lowest
    // bit), written as U+2800 plus the pattern; a piece is ink when any of
    // its dots is raised, and its colour is its raised dots' mean.
    MaskRow(const std::uint8_t* bits, long long pieces, const Colour* colours, const std::uint8_t* dots)
        : bits_(bits), pieces_(pieces), pixels_(colours), inside_(pieces), dots_(dots)
    {
    }

    long long pieces() const { return pieces_; }
    bool braille() const { return dots_ != nullptr; }
    // The piece's dots, for a row of braille characters.
    std::uint8_t dots(long long x) const { return dots_[x]; }
    bool ink(long long x) const { return (bits_[x >> 3] >> (x & 7)) & 1; }
    // Eight pieces a byte, the first in the lowest bit; bits past the last
    // piece are clear.
    std::span<const std::uint8_t> bits() const { return {bits_, std::size_t((pieces_ + 7) / 8)}; }
    Colour colourAt(long long x) const
    {
        if (x >= inside_)
            return kInvalidColour;
        return pixels_ ? pixels_[x] & kWhite : ink(x) ? ink_ : kWhite;
    }
    // An ink piece's tone level, 0 the darkest (see toneLevelOf()).
    int level(long long x) const { return pixels_ && x < inside_ ? toneLevelOf(pixels_[x]) : 0; }

private:
    const std::uint8_t* bits_;
    long long pieces_;
    const Colour* pixels_;
    long long inside_;
    Colour ink_ = kBlack;
    const std::uint8_t* dots_ = nullptr;
};

// The UTF-8 of the braille pattern U+2800 + `dots`: three bytes.
inline void brailleText(std::uint8_t dots, char* to)
{
    to[0] = char(0xE2);
    to[1] = char(0xA0 | (dots >> 6));
    to[2] = char(0x80 | (dots & 0x3F));
}

// Receives the rows of character art in order, top to bottom.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(const MaskRow& row) = 0;
};

}  // namespace charart
