#pragma once

#include <string>
#include <vector>

#include "charart/art.h"

namespace charart {

// One warning for each character of the plan's text that no face has, in
// the order they first come: "no face has U+10FFFD". Such a character draws
// as the face's missing-glyph box. Joiners and variation selectors, which
// draw nothing of their own, never count.
std::vector<std::string> missingFaceWarnings(const ArtPlan& plan);

}  // namespace charart
