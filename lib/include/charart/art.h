#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "charart/bitmap.h"
#include "fonts/font_file.h"
#include "text/grid.h"
#include "charart/settings.h"

namespace charart {

class FontLibrary;

// Receives the rows of character art in order, top to bottom. A row holds
// one fill string per sampled pixel and no line ending.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(std::string_view row) = 0;
};

struct DrawingOptions {
    int ppi = kDefaultPpi;          // for the character height only; cell pitches stay fixed
    Colour ink = kBlack;
    FontLibrary* fonts = nullptr;   // the shared library when null
    std::string faceName;           // replaces the font choice's face name when set
    std::optional<FontFile> fontFile;  // replaces both when set
    GridOptions grid;               // the window's single column by default
};

// Loads the bitmap at `backPath` into `picture` (which keeps its old content
// if loading fails), draws the text on it and samples it. Throws
// Error before any row when the bitmap cannot be loaded.
void convert(const ConversionInputs& inputs, const std::string& backPath, Bitmap& picture,
             RowSink& sink, const DrawingOptions& options = {});

// Draws the text's grid on `surface` as it stands, from its top-left corner,
// then samples it: one row per pixel row of the grid, one piece per pixel
// column.
void drawAndSample(const ConversionInputs& inputs, Bitmap& surface, RowSink& sink,
                   const DrawingOptions& options = {});

// Least width of the blank surface used when no bitmap is given.
inline constexpr int kBlankSurfaceWidth = 64;

// The same rows as drawAndSample() on blankSurfaceFor(), but drawn and
// sampled a few rows of cells at a time, so memory stays flat however many
// units and lines the text has.
void convertOnBlank(const ConversionInputs& inputs, RowSink& sink, const DrawingOptions& options = {});

// How big the blank surface for the text is, in pixels: as tall as the
// text's grid, and as wide as the grid but at least kBlankSurfaceWidth.
// Known before anything is drawn.
struct SurfaceSize {
    long long width;
    long long height;
};
SurfaceSize blankSurfaceSize(const ConversionInputs& inputs, const DrawingOptions& options = {});

// How many rows the conversion gives, and how many pieces each row holds:
// the grid's size in pixels. Known before anything is drawn.
struct ArtSize {
    long long rows = 0;
    long long pieces = 0;
};
ArtSize artSize(const ConversionInputs& inputs, const DrawingOptions& options = {});

// A pure-white surface of blankSurfaceSize().
Bitmap blankSurfaceFor(const ConversionInputs& inputs, const DrawingOptions& options = {});

}  // namespace charart
