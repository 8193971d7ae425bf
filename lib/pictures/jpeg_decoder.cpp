// JPEG through libjpeg(-turbo)'s own interface rather than TurboJPEG's:
// only it reports the scans as they come (to bound a progressive file's
// work), decodes at any of its DCT scales, and hands over CMYK with the
// Adobe marker that says how to read it.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "pictures/codec_handles.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_orientation.h"
#include "pictures/picture_source.h"

namespace charart {

namespace {

// A progressive file may repeat tiny scans (one end-of-block run each)
// over a frame of millions of blocks, every one of them a pass over the
// whole frame: 10,000 of them fit in a megabyte and take a minute. Real
// encoders write about ten (libjpeg's default script) and rarely more than
// a few dozen, so past this many the file is refused, as libjpeg-turbo's
// own tools do with -maxscans.
constexpr int kMostScans = 100;

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp of the step that was running. Each
// step below is a function that creates nothing with a destructor, so the
// jump skips no C++ clean-up; the reader's last member frees libjpeg's state.
struct Reader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf escape{};
    char message[JMSG_LENGTH_MAX] = {};
    bool tooManyScans = false;
    Unique<jpeg_decompress_struct> owned{&info};

    Reader()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = &Reader::fail;
        // Warnings (a file cut short, damaged data it recovers from) leave
        // a picture behind and print nothing.
        errors.emit_message = [](j_common_ptr, int) {};
        progress.progress_monitor = &Reader::onProgress;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    static Reader& of(j_common_ptr common)
    {
        // info is the first member.
        return *reinterpret_cast<Reader*>(reinterpret_cast<jpeg_decompress_struct*>(common));
    }
    [[noreturn]] static void fail(j_common_ptr common)
    {
        Reader& reader = of(common);
        (*common->err->format_message)(common, reader.message);
        std::longjmp(reader.escape, 1);
    }
    static void onProgress(j_common_ptr common)
    {
        Reader& reader = of(common);
        if (reader.info.progressive_mode && reader.info.input_scan_number > kMostScans) {
            reader.tooManyScans = true;
            std::longjmp(reader.escape, 1);
        }
    }
};
static_assert(offsetof(Reader, info) == 0);

// libjpeg's source over a PictureSource, a block at a time. Data that
// ends early ends in an end-of-image marker with a warning, as libjpeg's
// own sources end it; a read that fails stops the decoder.
struct JpegSource {
    jpeg_source_mgr manager{};
    PictureSource* source = nullptr;
    std::unique_ptr<JOCTET[]> block{new JOCTET[kBlock]};

    static constexpr std::size_t kBlock = 64 * 1024;

    static JpegSource& of(j_decompress_ptr info) { return *reinterpret_cast<JpegSource*>(info->src); }
    static void start(j_decompress_ptr) {}
    static void finish(j_decompress_ptr) {}
    static boolean fill(j_decompress_ptr info)
    {
        JpegSource& self = of(info);
        const std::size_t count = self.source->read(self.block.get(), kBlock);
        if (count == 0) {
            if (self.source->failed())
                ERREXIT(info, JERR_FILE_READ);
            WARNMS(info, JWRN_JPEG_EOF);
            static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
            self.manager.next_input_byte = kEnd;
            self.manager.bytes_in_buffer = sizeof kEnd;
            return TRUE;
        }
        self.manager.next_input_byte = self.block.get();
        self.manager.bytes_in_buffer = count;
        return TRUE;
    }
    static void skip(j_decompress_ptr info, long count)
    {
        jpeg_source_mgr& manager = of(info).manager;
        if (count <= 0)
            return;
        while (std::size_t(count) > manager.bytes_in_buffer) {
            count -= long(manager.bytes_in_buffer);
            fill(info);
        }
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= std::size_t(count);
    }

    explicit JpegSource(PictureSource& from) : source(&from)
    {
        manager.init_source = &start;
        manager.fill_input_buffer = &fill;
        manager.skip_input_data = &skip;
        manager.resync_to_restart = &jpeg_resync_to_restart;
        manager.term_source = &finish;
    }
};
static_assert(offsetof(JpegSource, manager) == 0);

bool create(Reader& reader, JpegSource& source)
{
    if (setjmp(reader.escape))
        return false;
    jpeg_create_decompress(&reader.info);
    reader.info.progress = &reader.progress;
    reader.info.src = &source.manager;
    // The first Exif block says how the picture is turned.
    jpeg_save_markers(&reader.info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&reader.info, TRUE) == JPEG_HEADER_OK;
}

// The orientation in the first APP1 block that holds Exif.
int jpegOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
            std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            return exifOrientation({marker->data, marker->data_length});
    }
    return 1;
}

// The smallest DCT scale, in eighths, at which the picture is still at
// least as wide as the target once turned upright.
bool chooseScale(Reader& reader, long long width, bool swap)
{
    if (setjmp(reader.escape))
        return false;
    jpeg_decompress_struct& info = reader.info;
    info.scale_denom = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        if ((swap ? info.output_height : info.output_width) >= width)
            break;
    }
    return true;
}

bool start(Reader& reader)
{
    if (setjmp(reader.escape))
        return false;
    return jpeg_start_decompress(&reader.info) != 0;
}

// Rows straight into the picture, four bytes a pixel: R, G, B and a byte
// that is cleared after, or C, M, Y, K, turned to colours in place.
bool readRows(Reader& reader, Bitmap& picture)
{
    if (setjmp(reader.escape))
        return false;
    jpeg_decompress_struct& info = reader.info;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[4];
        const int first = int(info.output_scanline);
        const int count = std::min(4, int(info.output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(picture.row(first + i));
        if (jpeg_read_scanlines(&info, rows, JDIMENSION(count)) == 0)
            return false;
    }
    jpeg_abort_decompress(&info);
    return true;
}

// What Pillow does: (255 - C)(255 - K) / 255, rounded as its MULDIV255.
// Adobe's programs write the inks inverted (0 is full ink), and mark their
// files with their APP14 marker; a file without it is read as written, as
// browsers read it.
void cmykToColours(Bitmap& picture, bool inverted)
{
    const auto times = [](unsigned a, unsigned b) {
        const unsigned t = a * b + 128;
        return ((t >> 8) + t) >> 8;
    };
    for (int y = 0; y < picture.height(); ++y) {
        Colour* row = picture.row(y);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
        for (int x = 0; x < picture.width(); ++x, bytes += 4) {
            unsigned c = bytes[0], m = bytes[1], yellow = bytes[2], k = bytes[3];
            if (inverted) {
                c = 255 - c;
                m = 255 - m;
                yellow = 255 - yellow;
                k = 255 - k;
            }
            const unsigned paper = 255 - k;
            row[x] = makeColour(std::uint8_t(paper - times(c, paper)), std::uint8_t(paper - times(m, paper)),
                                std::uint8_t(paper - times(yellow, paper)));
        }
    }
}

}  // namespace

Bitmap decodeJpeg(PictureSource& source, DecodeTarget& target)
{
    const std::string& name = source.name();
    JpegSource input(source);
    Reader reader;
    const auto failed = [&]() -> Bitmap {
        source.throwIfFailed();
        if (reader.tooManyScans)
            failPicture(name, "JPEG", "it has more than " + std::to_string(kMostScans) + " progressive scans");
        if (reader.errors.msg_code == JERR_OUT_OF_MEMORY)
            throw std::bad_alloc();
        // Tables and no frame: a file cut short before its frame header.
        if (reader.errors.msg_code == JERR_NO_IMAGE)
            failPicture(name, "JPEG", "it ends before its frame header");
        switch (reader.errors.msg_code) {
        case JERR_SOF_UNSUPPORTED:
        case JERR_NOT_COMPILED:
        case JERR_ARITH_NOTIMPL:
            failPicture(name, "JPEG", "it uses a feature the decoder does not support");
        default:
            failPicture(name, "JPEG", "its data is damaged");
        }
    };
    if (!create(reader, input))
        return failed();
    jpeg_decompress_struct& info = reader.info;
    // A file cut short before its frame header reads as tables alone.
    if (info.image_width == 0 || info.image_height == 0)
        failPicture(name, "JPEG", "it ends before its frame header");
    checkPictureSize(info.image_width, info.image_height, name, "JPEG");
    source.allowFor(info.image_width, info.image_height);
    target.orientation = jpegOrientation(info);
    target.fullWidth = int(info.image_width);
    target.fullHeight = int(info.image_height);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
    if (target.width > 0 && !chooseScale(reader, target.width, swapsAxes(target.orientation)))
        return failed();
    if (!start(reader))
        return failed();
    Bitmap picture = Bitmap::unset(int(info.output_width), int(info.output_height));
    // Warnings leave a picture behind: a file cut short ends in grey, which
    // reads as ink, as a cut bitmap's black does; damage that stops the
    // decoder fails.
    if (!readRows(reader, picture))
        return failed();
    if (cmyk) {
        cmykToColours(picture, info.saw_Adobe_marker);
    } else {
        for (int y = 0; y < picture.height(); ++y) {
            Colour* row = picture.row(y);
            std::transform(row, row + picture.width(), row, [](Colour c) { return c & kWhite; });
        }
    }
    return picture;
}

}  // namespace charart
