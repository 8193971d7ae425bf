#pragma once

#include <string>

#include "charart/bitmap.h"

namespace charart {

// `picture` scaled to `width` pixels across, keeping its aspect ratio (at
// least one row). A result past the pixel limit fails as
// pictureTooLarge(), naming the file by `name`.
Bitmap scalePicture(const Bitmap& picture, long long width, const std::string& name);
// The same, to `height` rows: the height a picture reduced while decoding
// would have had at its full size.
Bitmap scalePicture(const Bitmap& picture, long long width, long long height, const std::string& name);

}  // namespace charart
