#pragma once

#include <hb.h>

#include "base/handle.h"

namespace charart {

// HarfBuzz counts references to its fonts and buffers; the last destroy
// lets one go.
template <>
struct HandleTraits<hb_font_t> {
    static void release(hb_font_t* font) { hb_font_destroy(font); }
    static void reference(hb_font_t* font) { hb_font_reference(font); }
};

template <>
struct HandleTraits<hb_buffer_t> {
    static void release(hb_buffer_t* buffer) { hb_buffer_destroy(buffer); }
    static void reference(hb_buffer_t* buffer) { hb_buffer_reference(buffer); }
};

}  // namespace charart
