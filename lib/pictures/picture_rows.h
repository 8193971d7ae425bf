#pragma once

#include "charart/bitmap.h"

namespace charart {

class OutputFile;

// A picture handed to the image writer a row at a time, so that one held
// otherwise than as colours (as ink bits, say) need not be turned into a
// Bitmap first.
class PictureRows {
public:
    virtual ~PictureRows() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Row `y`'s colours, left to right: its own, or written into `scratch`,
    // which holds width() colours.
    virtual const Colour* row(int y, Colour* scratch) const = 0;
};

// writeImage() for a picture given a row at a time.
void writeImage(const PictureRows& picture, OutputFile& file);

}  // namespace charart
