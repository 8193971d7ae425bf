#pragma once

#include <memory>
#include <string_view>

#include "charart/bitmap.h"
#include "charart/request.h"

namespace charart::web {

// The request the page's inputs make: charart-cli -f FILE with the same
// text, strings, size, layout, format and colours (--ink, --gradient and
// --paper, an empty one not given). `fontFiles` names the face files one a
// line: the first is the face asked for, the rest draw, in order, what it
// lacks. The art is drawn on `picture`, as charart-cli -b draws on one,
// when there is one; the ink colour picture needs it. Throws a usage Error
// for a value the library's tables do not name.
ConversionRequest pageRequest(std::string_view text, std::string_view ink, std::string_view blank,
                              const char* fontFiles, int sizeChoice, int horizontal, double width, const char* format,
                              const char* lineEnding, const char* inkColours, const char* gradient, const char* paper,
                              std::shared_ptr<const Bitmap> picture = nullptr);

}  // namespace charart::web
