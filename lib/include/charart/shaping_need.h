#pragma once

#include <string_view>

namespace charart {

// Whether drawing `text` may need clusters, shaping, the bidirectional
// algorithm or colour glyphs: false for text of ASCII, Latin-1 and the
// other letters below U+0300, ideographs and fullwidth forms, which the
// library draws character by character. The page's small module, built
// without those libraries, draws only text for which this is false.
bool needsShaping(std::string_view text);

}  // namespace charart
