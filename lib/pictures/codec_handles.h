#pragma once

#include <gif_lib.h>
#include <png.h>
#include <webp/demux.h>

#include <cstdio>

#include <jpeglib.h>

#include "base/handle.h"

namespace charart {

// libpng's reader: two structures it makes and destroys together, held by
// the caller as one.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
};
template <>
struct HandleTraits<PngReading> {
    static void release(PngReading* reading) { png_destroy_read_struct(&reading->png, reading->info ? &reading->info : nullptr, nullptr); }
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

// libjpeg's decompressor lives in a structure the caller holds; releasing
// one that was never created is harmless.
template <>
struct HandleTraits<jpeg_decompress_struct> {
    static void release(jpeg_decompress_struct* info) { jpeg_destroy_decompress(info); }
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
struct HandleTraits<WebPDemuxer> {
    static void release(WebPDemuxer* demuxer) { WebPDemuxDelete(demuxer); }
};

// A frame the demuxer lends; releasing gives it back.
template <>
struct HandleTraits<WebPIterator> {
    static void release(WebPIterator* frame) { WebPDemuxReleaseIterator(frame); }
};

}  // namespace charart
