// The decoders of every format but BMP, each behind the library made for
// it; a section a format.

#include "pictures/picture_decoders.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <new>
#include <vector>

#include "pictures/codec_handles.h"
#include "pictures/picture_orientation.h"
#include "pictures/picture_source.h"

namespace charart {

// ---------------------------------------------------------------------------
// PNG: libpng's full reader
//
// The simplified reader takes a 16-bit file without gAMA or sRGB for
// linear light and brightens it as it narrows it (grey 0x8080 became
// #bababa). Browsers and Pillow read such a file as the colour its top
// bytes name, and so does this: no gamma handling, 16 bits cut to 8.

namespace {

struct PngReader : PngReading {
    PictureSource* source = nullptr;
    char message[200] = {};
    bool cutShort = false;
    // The first eXIf chunk's data, wherever it lies before IEND.
    std::vector<std::uint8_t> exif;
    bool exifSeen = false;

    static PngReader& of(png_structp png) { return *static_cast<PngReader*>(png_get_error_ptr(png)); }
    [[noreturn]] static void fail(png_structp png, png_const_charp why)
    {
        std::snprintf(of(png).message, sizeof of(png).message, "%s", why);
        png_longjmp(png, 1);
    }
    static void read(png_structp png, png_bytep to, std::size_t count)
    {
        PngReader& reader = *static_cast<PngReader*>(png_get_io_ptr(png));
        if (reader.source->read(to, count) < count) {
            reader.cutShort = true;
            png_error(png, "read beyond end of data");
        }
    }
    // eXIf comes to us as an unknown chunk, whatever its first bytes
    // (libpng's own reading refuses the "Exif\0\0" some writers keep).
    static int chunk(png_structp png, png_unknown_chunkp chunk)
    {
        PngReader& reader = *static_cast<PngReader*>(png_get_user_chunk_ptr(png));
        // Any other chunk here is one libpng does not know: an ancillary
        // one is skipped, a critical one fails, as without this callback.
        // (Handing it back instead would make libpng keep it.)
        if (std::memcmp(chunk->name, "eXIf", 4) != 0)
            return (chunk->name[0] & 0x20) ? 1 : -1;
        if (reader.exifSeen)
            return 1;
        reader.exifSeen = true;
        try {
            reader.exif.assign(chunk->data, chunk->data + chunk->size);
        } catch (const std::bad_alloc&) {
            reader.exif.clear();
        }
        return 1;
    }
};

// Each step jumps back to its own setjmp on libpng's errors; none creates
// anything with a destructor.
bool readPngHeader(PngReader& reader)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_set_read_fn(reader.png, &reader, &PngReader::read);
    static const png_byte kExif[] = {'e', 'X', 'I', 'f', 0};
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_ALWAYS, kExif, 1);
    png_set_read_user_chunk_fn(reader.png, &reader, &PngReader::chunk);
    png_read_info(reader.png, reader.info);
    return true;
}

// Any layout as bytes R, G, B, A.
bool setPngLayout(PngReader& reader)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_structp png = reader.png;
    const int type = png_get_color_type(png, reader.info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, reader.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if (!(type & PNG_COLOR_MASK_ALPHA))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, reader.info);
    return png_get_rowbytes(png, reader.info) == std::size_t(png_get_image_width(png, reader.info)) * 4;
}

bool readPngRows(PngReader& reader, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_image(reader.png, rows);
    return true;
}

// The chunks after the pixels, for an eXIf written there. The picture is
// whole by now, so damage here costs nothing but the orientation.
void readPngEnd(PngReader& reader)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return;
    // With no info structure libpng skips every chunk unread.
    png_read_end(reader.png, reader.info);
}

}  // namespace

Bitmap decodePng(PictureSource& source, DecodeTarget& target)
{
    PngReader reader;
    reader.source = &source;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, &PngReader::fail, [](png_structp, png_const_charp) {});
    const Unique<PngReading> reading(&reader);
    if (!reader.png || !(reader.info = png_create_info_struct(reader.png)))
        throw std::bad_alloc();
    const auto failed = [&] {
        source.throwIfFailed();
        if (std::string_view(reader.message) == "Out of memory" || std::string_view(reader.message) == "out of memory")
            throw std::bad_alloc();
        failPicture(source.name(), "PNG", reader.cutShort ? "it is cut short" : "its data is damaged");
    };
    // IHDR comes first and gives the size before any chunk that could go
    // on is read.
    const std::span<const std::uint8_t> head = source.head();
    if (head.size() >= 24 && std::memcmp(head.data() + 12, "IHDR", 4) == 0) {
        const auto bigEndian = [](const std::uint8_t* p) {
            return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        };
        source.allowFor(bigEndian(head.data() + 16), bigEndian(head.data() + 20));
    }
    if (!readPngHeader(reader))
        failed();
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    checkPictureSize(width, height, source.name(), "PNG");
    source.allowFor(width, height);
    if (!setPngLayout(reader))
        failed();
    Bitmap picture = Bitmap::unset(int(width), int(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(picture.row(int(y)));
    if (!readPngRows(reader, rows.data()))
        failed();
    if (!reader.exifSeen)
        readPngEnd(reader);
    target.orientation = exifOrientation(reader.exif);
    settleAlpha(picture);
    return picture;
}

// ---------------------------------------------------------------------------
// JPEG: jpeg_decoder.cpp

// ---------------------------------------------------------------------------
// GIF: giflib, record by record up to the first frame

namespace {

int readGif(GifFileType* gif, GifByteType* to, int length)
{
    return int(static_cast<PictureSource*>(gif->UserData)->read(to, std::size_t(std::max(length, 0))));
}

[[noreturn]] void failGif(const PictureSource& source, int error)
{
    source.throwIfFailed();
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
        throw std::bad_alloc();
    failPicture(source.name(), "GIF", error == D_GIF_ERR_READ_FAILED ? "it is cut short" : "its data is damaged");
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
Bitmap decodeFrame(GifFileType* gif, int transparent, PictureSource& source)
{
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours)
        failPicture(source.name(), "GIF", "its first frame has no colour table");
    // A frame reaching past the screen it claims widens the screen.
    const long long width = std::max<long long>(gif->SWidth, (long long)frame.Left + frame.Width);
    const long long height = std::max<long long>(gif->SHeight, (long long)frame.Top + frame.Height);
    checkPictureSize(width, height, source.name(), "GIF");
    source.allowFor(width, height);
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
            failGif(source, gif->Error);
        Colour* row = picture.row(frame.Top + y);
        for (int x = 0; x < frame.Width; ++x)
            row[frame.Left + x] = palette[line[std::size_t(x)]];
    }
    return picture;
}

}  // namespace

Bitmap decodeGif(PictureSource& source)
{
    int error = 0;
    const Unique<GifFileType> gif(DGifOpen(&source, readGif, &error));
    if (!gif)
        failGif(source, error);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            failGif(source, gif->Error);
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                failGif(source, gif->Error);
            return decodeFrame(gif.get(), transparent, source);
        }
        if (record == TERMINATE_RECORD_TYPE)
            failPicture(source.name(), "GIF", "it has no frame");
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
            failGif(source, gif->Error);
        // The graphic control block before the first frame says which of
        // its colours is transparent.
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                failGif(source, gif->Error);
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

// Decodes a still picture, or one animation frame's bitstream, into
// `width` × `height` pixels at `to`, rows `stride` bytes apart, as R, G, B, A.
void decodeInto(std::span<const std::uint8_t> bytes, std::uint8_t* to, int width, int height, int stride,
                const std::string& name)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw std::bad_alloc();
    WebPRGBABuffer& target = config.output.u.RGBA;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    target.rgba = to;
    target.stride = stride;
    target.size = std::size_t(stride) * std::size_t(height - 1) + std::size_t(width) * 4;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        failPicture(name, "WebP", statusText(status));
}

// An animation's first frame, drawn in its place on the canvas; what it
// leaves uncovered is transparent, so paper. The animation decoder would
// keep two more canvases besides the picture (792 MB for a 204-byte file
// claiming 8192 × 8192): the demuxer only finds the frame, which is decoded
// straight into the picture.
Bitmap firstFrame(std::span<const std::uint8_t> bytes, int width, int height, const std::string& name)
{
    const WebPData data{bytes.data(), bytes.size()};
    const Unique<WebPDemuxer> demuxer(WebPDemux(&data));
    if (!demuxer || int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)) != width ||
        int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)) != height)
        failPicture(name, "WebP", "its animation is damaged");
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        failPicture(name, "WebP", "its first frame is damaged");
    const Unique<WebPIterator> release(&frame);
    // The demuxer has checked that the frame lies on the canvas.
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset + frame.width > width ||
        frame.y_offset + frame.height > height)
        failPicture(name, "WebP", "its first frame is damaged");
    Bitmap picture(width, height);
    decodeInto({frame.fragment.bytes, frame.fragment.size},
               reinterpret_cast<std::uint8_t*>(picture.row(frame.y_offset) + frame.x_offset), frame.width,
               frame.height, width * 4, name);
    // Only the frame's pixels hold an alpha byte to settle.
    for (int y = frame.y_offset; y < frame.y_offset + frame.height; ++y) {
        Colour* row = picture.row(y);
        const auto* pixel = reinterpret_cast<const std::uint8_t*>(row + frame.x_offset);
        for (int x = frame.x_offset; x < frame.x_offset + frame.width; ++x, pixel += 4)
            row[x] = settledPixel(pixel);
    }
    return picture;
}

std::uint32_t littleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool isTag(const std::uint8_t* p, std::string_view tag)
{
    return std::memcmp(p, tag.data(), 4) == 0;
}

// The picture's size, from the headers at the front of the file: the RIFF
// header, the first chunk's, and the frame's or the extended header's,
// each checked before anything past them is read.
std::pair<int, int> webpSize(std::span<const std::uint8_t> head, const std::string& name)
{
    constexpr std::size_t kRiffHeader = 12;
    constexpr std::size_t kChunkHeader = 8;
    if (head.size() >= kRiffHeader + kChunkHeader) {
        const std::uint64_t riffSize = littleEndian32(head.data() + 4);
        const std::uint64_t chunkSize = littleEndian32(head.data() + 16);
        const std::uint8_t* chunk = head.data() + kRiffHeader;
        if (riffSize < 4 + kChunkHeader || chunkSize > riffSize - 4 - kChunkHeader ||
            !(isTag(chunk, "VP8 ") || isTag(chunk, "VP8L") || isTag(chunk, "VP8X")))
            failPicture(name, "WebP", "its data is damaged");
    }
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(head.data(), head.size(), &features);
    if (status == VP8_STATUS_OK)
        return {features.width, features.height};
    // An extended file may keep its frame past the first block, behind
    // large metadata; its own header gives the canvas.
    constexpr std::size_t kExtendedHeader = kRiffHeader + kChunkHeader + 10;
    if (status == VP8_STATUS_NOT_ENOUGH_DATA && head.size() >= kExtendedHeader && isTag(head.data() + 12, "VP8X")) {
        const std::uint8_t* canvas = head.data() + 24;
        return {int((canvas[0] | canvas[1] << 8 | canvas[2] << 16) + 1),
                int((canvas[3] | canvas[4] << 8 | canvas[5] << 16) + 1)};
    }
    failPicture(name, "WebP", statusText(status));
}

Bitmap decodeWebpBytes(std::span<const std::uint8_t> bytes, const std::string& name)
{
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
        failPicture(name, "WebP", statusText(status));
    // An animation's size is its canvas's, so this bounds what the
    // demuxer allocates too.
    checkPictureSize(features.width, features.height, name, "WebP");
    if (features.has_animation)
        return firstFrame(bytes, features.width, features.height, name);
    Bitmap picture = Bitmap::unset(features.width, features.height);
    decodeInto(bytes, reinterpret_cast<std::uint8_t*>(picture.row(0)), features.width, features.height,
               features.width * 4, name);
    settleAlpha(picture);
    return picture;
}

}  // namespace

// libwebp has no reader to call back: the file is read whole, once its
// headers have said how large the picture is, up to the length its RIFF
// header gives and no further than a picture that size can take.
Bitmap decodeWebp(PictureSource& source, DecodeTarget& target)
{
    const auto [width, height] = webpSize(source.head(), source.name());
    checkPictureSize(width, height, source.name(), "WebP");
    source.allowFor(width, height);
    // One byte past the allowance tells data that goes on past it.
    std::uint64_t length = source.allowance() + 1;
    if (source.head().size() >= 8)
        length = std::min(length, std::uint64_t(littleEndian32(source.head().data() + 4)) + 8);
    std::span<const std::uint8_t> bytes = source.readWhole(length);
    bytes = bytes.first(std::size_t(std::min<std::uint64_t>(bytes.size(), length)));
    if (bytes.size() > source.allowance())
        throw source.tooMuchData();
    target.orientation = pictureOrientation(bytes, PictureFormat::Webp);
    return decodeWebpBytes(bytes, source.name());
}

}  // namespace charart
