/*
 * Holds a block of pixels filled with one colour; either side non-positive empties both.
 */
#include "bitmap.h"

namespace charart {

Bitmap::Bitmap(int width, int height, Colour fill)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      pixels_(std::size_t(width_) * std::size_t(height_), fill)
{
}

}  // namespace charart
