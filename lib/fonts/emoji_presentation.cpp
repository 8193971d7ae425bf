#include <unicode/uchar.h>

#include "fonts/shaping.h"

namespace charart {

bool prefersColourGlyph(char32_t c)
{
    return c >= 0x2000 && u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION);
}

}  // namespace charart
