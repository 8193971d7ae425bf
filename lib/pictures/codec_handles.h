#pragma once

#include <gif_lib.h>
#include <pixman.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/demux.h>

#include "base/handle.h"

namespace charart {

// libpng's simplified reader keeps its state behind a png_image the caller
// holds; releasing frees that state, and doing it twice is harmless.
template <>
struct HandleTraits<png_image> {
    static void release(png_image* image) { png_image_free(image); }
};

// libpng's writer: two structures it makes and destroys together, held
// by the caller as one.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
};
template <>
struct HandleTraits<PngWriter> {
    static void release(PngWriter* writer) { png_destroy_write_struct(&writer->png, &writer->info); }
};

// TurboJPEG's handle is a void*; this type stands for what it points at.
struct TurboJpeg;
template <>
struct HandleTraits<TurboJpeg> {
    static void release(TurboJpeg* handle) { tjDestroy(handle); }
};

template <>
struct HandleTraits<GifFileType> {
    static void release(GifFileType* gif)
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

template <>
struct HandleTraits<WebPAnimDecoder> {
    static void release(WebPAnimDecoder* decoder) { WebPAnimDecoderDelete(decoder); }
};

template <>
struct HandleTraits<pixman_image_t> {
    static void release(pixman_image_t* image) { pixman_image_unref(image); }
    static void reference(pixman_image_t* image) { pixman_image_ref(image); }
};

}  // namespace charart
