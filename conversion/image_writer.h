#pragma once

#include <string>

#include "bitmap.h"

namespace charart {

// Writes a picture: PNG when the name ends in ".png" (any case), otherwise
// a 24-bit bottom-up BMP. Throws ConversionError when the file cannot be
// written.
void writeImage(const Bitmap& picture, const std::string& path);

}  // namespace charart
