// Which of the page's two modules draws a text: the worker asks the small
// one, which it has anyway, before it fetches the shaping one.
#include <emscripten.h>

#include "charart/shaping_need.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int charart_needs_shaping(const char* text)
{
    return charart::needsShaping(text) ? 1 : 0;
}

}
