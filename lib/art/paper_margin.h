#pragma once

#include "charart/art.h"
#include "charart/bitmap.h"

namespace charart {

// Grows a picture that is too small for the plan's grid with white paper
// on its right and at its bottom, so every cell lies on the surface and the
// art is whole, as on the blank surface; cells past a picture's edge would
// otherwise read as solid ink. An empty picture stays empty, and a picture
// large enough is left as it is. Throws std::bad_alloc when the larger
// surface cannot be held.
void extendWithPaper(const ArtPlan& plan, Bitmap& picture);

}  // namespace charart
