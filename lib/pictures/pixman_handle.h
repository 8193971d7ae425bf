#pragma once

// pixman's images, apart from the decoders' handles: the web page's build
// scales pictures with pixman but decodes none.

#include <pixman.h>

#include "base/handle.h"

namespace charart {

template <>
struct HandleTraits<pixman_image_t> {
    static void release(pixman_image_t* image) { pixman_image_unref(image); }
    static void reference(pixman_image_t* image) { pixman_image_ref(image); }
};

}  // namespace charart
