// The decoders of every format but BMP, each behind the library made for
// it; a section a format.

#include "pictures/picture_decoders.h"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pictures/codec_handles.h"

namespace charart {

// ---------------------------------------------------------------------------
// PNG: libpng's simplified reader

Bitmap decodePng(std::span<const std::uint8_t> bytes, const std::string& name)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const Unique<png_image> reading(&image);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        failPicture(name, "PNG", image.message);
    checkPictureSize(image.width, image.height, name, "PNG");
    image.format = PNG_FORMAT_RGBA;
    Bitmap picture{int(image.width), int(image.height)};
    // The stride counts components, four a pixel; checkPictureSize() keeps
    // it well inside an int.
    if (!png_image_finish_read(&image, nullptr, picture.row(0), png_int_32(image.width * 4), nullptr))
        failPicture(name, "PNG", image.message);
    settleAlpha(picture);
    return picture;
}

// ---------------------------------------------------------------------------
// JPEG: TurboJPEG

Bitmap decodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name)
{
    const Unique<TurboJpeg> decoder(static_cast<TurboJpeg*>(tjInitDecompress()));
    if (!decoder)
        throw std::bad_alloc();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (tjDecompressHeader3(decoder.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colourSpace) != 0)
        failPicture(name, "JPEG", tjGetErrorStr2(decoder.get()));
    // A file cut short before its frame header reads as tables alone.
    if (width <= 0 || height <= 0)
        failPicture(name, "JPEG", "it ends before its frame header");
    checkPictureSize(width, height, name, "JPEG");
    Bitmap picture(width, height);
    // Warnings leave a picture behind: a file cut short ends in grey, which
    // reads as ink, as a cut bitmap's black does; damage that stops the
    // decoder fails.
    if (tjDecompress2(decoder.get(), bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(picture.row(0)),
                      width, width * 4, height, TJPF_RGBA, 0) != 0 &&
        tjGetErrorCode(decoder.get()) != TJERR_WARNING)
        failPicture(name, "JPEG", tjGetErrorStr2(decoder.get()));
    settleAlpha(picture);
    return picture;
}

// ---------------------------------------------------------------------------
// GIF: giflib, record by record up to the first frame

namespace {

// The file in memory, read as giflib asks for it.
struct GifSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* to, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t count = std::min(std::size_t(std::max(length, 0)), source->bytes.size() - source->at);
    std::memcpy(to, source->bytes.data() + source->at, count);
    source->at += count;
    return int(count);
}

[[noreturn]] void failGif(const std::string& name, int error)
{
    const char* text = GifErrorString(error);
    failPicture(name, "GIF", text ? text : "it cannot be decoded");
}

// The rows of an interlaced frame come in four passes.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < height; y += step)
            order.push_back(y);
    return order;
}

// The first frame on the logical screen. Pixels it does not cover, and
// its transparent ones, are paper, as a browser shows them on a white
// page; an index past the colour table is black, as in a bitmap.
Bitmap decodeFrame(GifFileType* gif, int transparent, const std::string& name)
{
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours)
        failPicture(name, "GIF", "its first frame has no colour table");
    // A frame reaching past the screen it claims widens the screen.
    const long long width = std::max<long long>(gif->SWidth, (long long)frame.Left + frame.Width);
    const long long height = std::max<long long>(gif->SHeight, (long long)frame.Top + frame.Height);
    checkPictureSize(width, height, name, "GIF");
    Bitmap picture{int(width), int(height)};

    std::vector<Colour> palette(256, kBlack);
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i) {
        const GifColorType& c = colours->Colors[i];
        palette[std::size_t(i)] = makeColour(c.Red, c.Green, c.Blue);
    }
    if (transparent >= 0 && transparent < 256)
        palette[std::size_t(transparent)] = kWhite;

    std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 1)));
    for (const int y : rowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
            failGif(name, gif->Error);
        Colour* row = picture.row(frame.Top + y);
        for (int x = 0; x < frame.Width; ++x)
            row[frame.Left + x] = palette[line[std::size_t(x)]];
    }
    return picture;
}

}  // namespace

Bitmap decodeGif(std::span<const std::uint8_t> bytes, const std::string& name)
{
    GifSource source{bytes};
    int error = 0;
    const Unique<GifFileType> gif(DGifOpen(&source, readGif, &error));
    if (!gif)
        failGif(name, error);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            failGif(name, gif->Error);
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                failGif(name, gif->Error);
            return decodeFrame(gif.get(), transparent, name);
        }
        if (record == TERMINATE_RECORD_TYPE)
            failPicture(name, "GIF", "it has no frame");
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
            failGif(name, gif->Error);
        // The graphic control block before the first frame says which of
        // its colours is transparent.
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                failGif(name, gif->Error);
        }
    }
}

// ---------------------------------------------------------------------------
// WebP: libwebp, and libwebpdemux for animations

namespace {

const char* statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        throw std::bad_alloc();
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "it is cut short";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "it uses a feature the decoder does not support";
    default:
        return "its data is damaged";
    }
}

// An animation's first frame, drawn on its canvas as the demuxer
// composes it: what the first frame leaves uncovered is transparent.
Bitmap firstFrame(std::span<const std::uint8_t> bytes, int width, int height, const std::string& name)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw std::bad_alloc();
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const Unique<WebPAnimDecoder> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        failPicture(name, "WebP", "its animation is damaged");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || int(info.canvas_width) != width ||
        int(info.canvas_height) != height)
        failPicture(name, "WebP", "its animation is damaged");
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        failPicture(name, "WebP", "its first frame is damaged");
    Bitmap picture(width, height);
    std::memcpy(picture.row(0), frame, std::size_t(width) * std::size_t(height) * 4);
    return picture;
}

}  // namespace

Bitmap decodeWebp(std::span<const std::uint8_t> bytes, const std::string& name)
{
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
        failPicture(name, "WebP", statusText(status));
    // An animation's size is its canvas's, so this bounds what the
    // demuxer allocates too.
    checkPictureSize(features.width, features.height, name, "WebP");
    Bitmap picture;
    if (features.has_animation) {
        picture = firstFrame(bytes, features.width, features.height, name);
    } else {
        picture = Bitmap(features.width, features.height);
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            throw std::bad_alloc();
        WebPRGBABuffer& target = config.output.u.RGBA;
        config.output.colorspace = MODE_RGBA;
        config.output.is_external_memory = 1;
        target.rgba = reinterpret_cast<std::uint8_t*>(picture.row(0));
        target.stride = features.width * 4;
        target.size = std::size_t(target.stride) * std::size_t(features.height);
        if (const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config); status != VP8_STATUS_OK)
            failPicture(name, "WebP", statusText(status));
    }
    settleAlpha(picture);
    return picture;
}

}  // namespace charart
