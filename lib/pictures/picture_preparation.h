#pragma once

#include <string>

#include "charart/bitmap.h"
#include "charart/picture_file.h"

namespace charart {

// preparePicture() for a picture decoded smaller than it is (a JPEG at a
// DCT scale, see DecodeTarget): scaled to the height its full size,
// `fullWidth` × `fullHeight` upright, gives at the width asked for.
Bitmap preparePicture(Bitmap picture, const PictureOptions& options, const std::string& name, double fullWidth,
                      double fullHeight);

}  // namespace charart
