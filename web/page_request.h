#pragma once

#include "charart/request.h"

namespace charart::web {

// The request the page's inputs make: charart-cli -f FILE with the same
// text, strings, size, layout, format and colours (--ink, --gradient and
// --paper, an empty one not given). Throws a usage Error for a value the
// library's tables do not name.
ConversionRequest pageRequest(const char* text, const char* ink, const char* blank, const char* fontFile,
                              int sizeChoice, int horizontal, int width, const char* format,
                              const char* lineEnding, const char* inkColours, const char* gradient,
                              const char* paper);

}  // namespace charart::web
