#include "charart/shaping_need.h"
#include "fonts/shaping.h"
#include "text/units.h"

namespace charart {

// Below U+0300 nothing combines or joins, and the ideographs, fullwidth
// forms and CJK punctuation stand alone: text of these only is drawn
// character by character, each a cluster of its own.
bool mayNeedShaping(std::string_view characters)
{
    for (std::size_t pos = 0; pos < characters.size();) {
        const char32_t c = nextCodePoint(characters, pos);
        if (c >= 0x300 && !(c >= 0x3000 && c <= 0x3029) && !(c >= 0x3400 && c <= 0x9FFF) &&
            !(c >= 0xFF01 && c <= 0xFF60))
            return true;
    }
    return false;
}

bool needsShaping(std::string_view text)
{
    return mayNeedShaping(text);
}

}  // namespace charart
