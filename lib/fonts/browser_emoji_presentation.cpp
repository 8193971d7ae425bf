// The page's shaping module asks the browser's own Unicode properties,
// which the native build takes from ICU: the page ships no ICU data.
#include <emscripten.h>

#include "fonts/shaping.h"

// The pattern is spelt without a backslash, which the macro's string would
// take for an escape of its own.
EM_JS(int, browserEmojiPresentation, (int c), {
    const pattern = new RegExp(String.fromCharCode(92) + "p{Emoji_Presentation}", "u");
    return pattern.test(String.fromCodePoint(c)) ? 1 : 0;
});

namespace charart {

bool prefersColourGlyph(char32_t c)
{
    return c >= 0x2000 && c <= 0x10FFFF && browserEmojiPresentation(int(c)) != 0;
}

}  // namespace charart
