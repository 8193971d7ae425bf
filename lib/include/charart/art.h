#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charart/bitmap.h"
#include "charart/font_library.h"
#include "charart/picture_file.h"
#include "charart/settings.h"

namespace charart {

class OutputFile;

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

// How many pieces a row of art can hold within the grid's width, at
// least one; 0 for no limit (no width, or pieces of no width).
long long piecesAcross(const GridOptions& grid);

struct DrawingOptions {
    int ppi = kDefaultPpi;          // for the character height only; cell pitches stay fixed
    Colour ink = kBlack;
    std::string faceName;           // replaces the font choice's face name when set
    std::optional<FontFile> fontFile;  // replaces both when set
    GridOptions grid;               // the window's single column by default
    // The art covers at least this many rows and pieces however small the
    // grid: a picture drawn on whole sets its own size here, so that none
    // of it is cut off.
    ArtSize atLeast;
    // Colour glyphs draw in their own colours, on a surface held in colour.
    bool glyphColours = false;
};

// How big the surface the art is drawn on is, in pixels.
struct SurfaceSize {
    long long width;
    long long height;
};

// One conversion, resolved once from its inputs and options: the face and
// its size, the cell pitch, the grid, and from them every size the art and
// its surface take. Every drawing and every query takes the plan; the
// faces are opened on first use and kept by it. Copies share that state.
class ArtPlan {
public:
    ArtPlan(FontLibrary& fonts, ConversionInputs inputs, DrawingOptions options = {});
    ~ArtPlan();
    ArtPlan(const ArtPlan&);
    ArtPlan& operator=(const ArtPlan&);

    const ConversionInputs& inputs() const;
    const DrawingOptions& options() const;
    int points() const;
    int pitch() const;
    ArtSize artSize() const;
    // Exactly the grid: a drawing saved from it holds the art and no
    // margin.
    SurfaceSize blankSurfaceSize() const;
    // A pure-white surface of blankSurfaceSize(). Throws std::bad_alloc
    // when it cannot be held.
    Bitmap blankSurface() const;

    struct State;
    const State& state() const { return *state_; }

private:
    std::shared_ptr<State> state_;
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

    long long pieces() const { return pieces_; }
    bool ink(long long x) const { return (bits_[x >> 3] >> (x & 7)) & 1; }
    // Eight pieces a byte, the first in the lowest bit; bits past the last
    // piece are clear.
    std::span<const std::uint8_t> bits() const { return {bits_, std::size_t((pieces_ + 7) / 8)}; }
    Colour colourAt(long long x) const
    {
        if (x >= inside_)
            return kInvalidColour;
        return pixels_ ? pixels_[x] : ink(x) ? ink_ : kWhite;
    }

private:
    const std::uint8_t* bits_;
    long long pieces_;
    const Colour* pixels_;
    long long inside_;
    Colour ink_ = kBlack;
};

// Receives the rows of character art in order, top to bottom.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(const MaskRow& row) = 0;
};

// Turns mask rows into text: each piece becomes the ink or the blank string.
class PieceText {
public:
    PieceText(std::string_view ink, std::string_view blank);
    // The most bytes write() may touch for a row of `pieces`.
    std::size_t room(long long pieces) const;
    // Writes the row's text from `to`, which has room() bytes; returns the
    // end of the text.
    char* write(const MaskRow& row, char* to) const;

private:
    std::string ink_;
    std::string blank_;
    // The text of each byte of a mask, when both strings are short enough
    // for eight pieces to fit one entry.
    static constexpr std::size_t kEntry = 32;
    std::unique_ptr<char[]> table_;
    std::unique_ptr<std::uint8_t[]> lengths_;
};

// A sink that takes rows as text, each piece its fill string.
class TextRows : public RowSink {
public:
    TextRows(std::string_view ink, std::string_view blank) : pieces_(ink, blank) {}
    void row(const MaskRow& row) final;
    virtual void text(std::string_view row) = 0;

private:
    PieceText pieces_;
    std::vector<char> line_;
};

// Loads the picture at `backPath` (readPictureFile(): a bitmap, or any
// format it recognises) into `picture`, which keeps its old content if
// loading fails, draws the text on it and samples it. Throws Error before
// any row when the picture cannot be loaded.
void convert(const ArtPlan& plan, const std::string& backPath, Bitmap& picture, RowSink& sink);

// Draws the text's grid on `surface` as it stands, from its top-left corner,
// then samples it: one row per pixel row of the grid, one piece per pixel
// column.
void drawAndSample(const ArtPlan& plan, Bitmap& surface, RowSink& sink);

// Only draws, for a caller that saves the drawing before sampling it.
void draw(const ArtPlan& plan, Bitmap& surface);
void sample(const ArtPlan& plan, const Bitmap& surface, RowSink& sink);

// The same rows as drawAndSample() on readBmpFile(path), from a picture
// held as ink bits, a bit a pixel: for a caller that needs the rows alone.
void convertOnBmp(const ArtPlan& plan, const std::string& path, RowSink& sink);

// The same rows as drawAndSample() on readPictureFile(path, options), the
// file read once: a bitmap taken as it is (no options) goes the way of
// convertOnBmp(), any other picture is decoded in colour.
void convertOnPictureFile(const ArtPlan& plan, const std::string& path, const PictureOptions& options,
                          RowSink& sink);

// The same rows as drawAndSample() on blankSurface(), the whole surface
// drawn first as ink bits, a bit a pixel, and saved to `image` (PNG when
// its name ends in .png, else BMP) and flushed before the first row.
void saveAndConvertOnBlank(const ArtPlan& plan, OutputFile& image, RowSink& sink);

// The same rows as drawAndSample() on blankSurface(), but drawn and sampled
// a few rows of cells at a time, so memory stays flat however many units
// and lines the text has.
void convertOnBlank(const ArtPlan& plan, RowSink& sink);

// The characters of the plan's text that no face of its font has, each
// once, in the order they come, UTF-8; blanks and line breaks never count.
// They would draw as the face's missing-glyph box, so a front end that
// names its font files (the web page) can say so instead.
std::string missingCharacters(const ArtPlan& plan);

}  // namespace charart
