// Which of the page's two modules draws a text: the worker asks the small
// one, which it has anyway, before it fetches the shaping one.
#include <emscripten.h>

#include <cstddef>
#include <string_view>

#include "charart/shaping_need.h"

extern "C" {

// The text comes with its length in bytes: a NUL is one of its characters.
EMSCRIPTEN_KEEPALIVE int charart_needs_shaping(const char* text, std::size_t textBytes)
{
    return charart::needsShaping(std::string_view(text, textBytes)) ? 1 : 0;
}

}
