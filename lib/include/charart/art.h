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
#include "charart/rows.h"
#include "charart/settings.h"

namespace charart {

class OutputFile;

// The picture the art is drawn on; none draws on a blank surface of the
// grid's size.
struct ArtPicture {
    std::string path;               // empty: none
    // A picture already decoded, by a front end that reads pictures
    // itself (the web page, through the browser; see settledPixel()):
    // used when no path is named, and treated by the options below as a
    // picture read from a file is (see preparePicture()).
    std::shared_ptr<const Bitmap> bitmap;
    // A percent of white, as PictureOptions::threshold says.
    std::optional<int> threshold;
    // How its tones become ink and paper, and how many levels they take,
    // as PictureOptions says; unset, a fitted picture's tones follow the
    // photograph (or are cut, for a flat picture) and any other is taken
    // as it is.
    std::optional<ToneMethod> tone;
    bool invert = false;
    int levels = 2;
    // What is done to its tones first, as PictureOptions says.
    ToneAdjustment adjustment{};
    // The art takes the picture's size, scaled to the grid's width: the
    // plan reads it, before anything is drawn.
    bool fit = false;
    // The rows carry the picture's colours (the ink takes them), so it is
    // held whole, in colour; then a flat picture's paper is where it is
    // near `paper`, the colour under the art (see ToneMethod::NearPaper).
    bool colours = false;
    Colour paper = kWhite;

    // What the picture is read with, scaled to `width` pixels across (0:
    // its own size).
    PictureOptions reading(long long width = 0) const;
    // The picture named or given, as `options` make it.
    Bitmap read(const PictureOptions& options) const;
};

struct DrawingOptions {
    int ppi = kDefaultPpi;          // for the character height only; cell pitches stay fixed
    Colour ink = kBlack;
    std::string faceName;           // replaces the font choice's face name when set
    std::optional<FontFile> fontFile;  // replaces both when set
    // Faces that draw what fontFile's face lacks, in this order, before any
    // the font configuration adds: a front end without fontconfig (the web
    // page) names its own, and a face cut into slices is named slice by
    // slice.
    std::vector<FontFile> fallbackFiles;
    GridOptions grid;               // the window's single column by default
    // A cell this many pixels square (kSmallestPixelCell up) in place of the
    // size choice's; 0 for the size choice.
    int cellPixels = 0;
    // The art covers at least this many rows and pieces however small the
    // grid: a picture drawn on whole sets its own size here, so that none
    // of it is cut off.
    ArtSize atLeast;
    ArtPicture picture;
    // Colour glyphs draw in their own colours, so the surface is held in
    // colour even with no picture.
    bool glyphColours = false;
};

// What becomes of the drawing besides its rows.
struct KeepDrawing {
    // Saved here (PNG when its name ends in .png, else BMP) and flushed
    // before the first row; the caller commits it.
    OutputFile* image = nullptr;
    // The surface drawn on, for a front end that shows it. With no picture
    // named, the art is drawn on it as it stands, from its top-left corner;
    // a picture named replaces it once read (it keeps its old content when
    // the picture cannot be read), grown with white paper on its right and
    // at its bottom where the grid passes its edges.
    Bitmap* drawing = nullptr;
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

private:
    struct State;
    friend const State& planState(const ArtPlan& plan);
    std::shared_ptr<State> state_;
};

// Turns mask rows into text: each piece becomes the ink or the blank string,
// or, for an ink piece of a lighter tone level (MaskRow::level()), the
// string of that level among `tones`, the levels between ink and blank,
// darkest first.
class PieceText {
public:
    PieceText(std::string_view ink, std::string_view blank, std::span<const std::string> tones = {});
    // The most bytes write() may touch for a row of `pieces`.
    std::size_t room(long long pieces) const;
    // Writes the text of the row's first `pieces` pieces (all, when
    // negative) from `to`, which has room() bytes; returns the end of the
    // text.
    char* write(const MaskRow& row, char* to, long long pieces = -1) const;
    // The string of an ink piece of tone level `level`.
    const std::string& inkAt(int level) const;

private:
    std::string ink_;
    std::string blank_;
    std::vector<std::string> tones_;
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

// Draws the plan's text on what its picture names and hands its rows to
// `sink`, choosing the way from what it is given: on the blank surface a
// few rows of cells at a time, so memory stays flat however long the
// text; on a bitmap taken as it is, as ink bits, a bit a pixel; on a
// picture decoded whole, in colour, when it is scaled, thresholded,
// fitted, saved, handed back or gives the ink its colours. Every picture
// is read, and a saved drawing's size checked against its format, before
// the first row; the drawing is saved and flushed before the first row
// too. Throws Error before any row when the picture cannot be read.
void convert(const ArtPlan& plan, RowSink& sink, const KeepDrawing& keep = {});

// The characters of the plan's text that no face of its font has, each
// once, in the order they come, UTF-8; blanks and line breaks never count.
// They would draw as the face's missing-glyph box, so a front end that
// names its font files (the web page) can say so instead.
std::string missingCharacters(const ArtPlan& plan);

}  // namespace charart
