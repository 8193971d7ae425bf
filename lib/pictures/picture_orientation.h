#pragma once

#include <cstdint>
#include <span>

#include "charart/bitmap.h"
#include "pictures/picture_decoders.h"

namespace charart {

// How a camera says its picture is to be turned for viewing: the Exif
// orientation tag, 1 (as stored) to 8. Read from a JPEG's APP1 Exif block,
// a PNG's eXIf chunk or a WebP's EXIF chunk; 1 when there is none or it
// cannot be read.
int pictureOrientation(std::span<const std::uint8_t> bytes, PictureFormat format);
// The same, from an Exif block (a TIFF structure, "Exif\0\0" before it or not).
int exifOrientation(std::span<const std::uint8_t> exif);

// Whether turning swaps width and height (5 to 8).
inline bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// `picture` turned as `orientation` says, as viewers and browsers show it.
Bitmap orient(Bitmap picture, int orientation);

}  // namespace charart
