#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bitmap.h"
#include "font_file.h"
#include "settings.h"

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
};

// Loads the bitmap at `backPath` into `picture` (which keeps its old content
// if loading fails), draws the text on it and samples it. Throws
// ConversionError before any row when the bitmap cannot be loaded.
void convert(const ConversionInputs& inputs, const std::string& backPath, Bitmap& picture,
             RowSink& sink, const DrawingOptions& options = {});

// Draws the text on `surface` as it stands, then samples it.
void drawAndSample(const ConversionInputs& inputs, Bitmap& surface, RowSink& sink,
                   const DrawingOptions& options = {});

// Width of the blank surface used when no bitmap is given.
inline constexpr int kBlankSurfaceWidth = 64;

// The same rows as drawAndSample() on a pure-white surface kBlankSurfaceWidth
// wide and exactly as tall as the units need, but drawn and sampled a few
// cells at a time, so memory stays flat however long the text is.
void convertOnBlank(const ConversionInputs& inputs, RowSink& sink, const DrawingOptions& options = {});

// How tall the blank surface for the text is, in rows; known before
// anything is drawn.
long long blankSurfaceHeight(const ConversionInputs& inputs);

// A blank surface as tall as the text's units need.
Bitmap blankSurfaceFor(const ConversionInputs& inputs);

}  // namespace charart
