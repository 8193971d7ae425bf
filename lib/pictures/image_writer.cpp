#include "charart/image_writer.h"
#include "pictures/picture_rows.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "charart/bmp_reader.h"
#include "pictures/codec_handles.h"
#include "base/quoted.h"
#include "charart/error.h"
#include "files/paths.h"
#include "charart/output_file.h"

namespace charart {

namespace {

bool endsWithPng(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ending = path.substr(path.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ending == ".png";
}

// A BMP file states its own length in 32 bits.
constexpr std::uint64_t kBmpHeaderSize = 54;
constexpr std::uint64_t kMaxBmpFileSize = 0xFFFFFFFF;

std::uint64_t bmpStride(std::uint64_t width)
{
    return (width * 3 + 3) & ~std::uint64_t(3);
}

void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void writeBmp(const PictureRows& picture, OutputFile& file)
{
    // checkImageSize() has made sure these fit the header's 32-bit fields.
    const auto stride = std::uint32_t(bmpStride(std::uint64_t(picture.width())));
    const std::uint32_t dataSize = stride * std::uint32_t(picture.height());
    std::vector<std::uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    put32(header, std::uint32_t(kBmpHeaderSize) + dataSize);
    put32(header, 0);
    put32(header, 54);
    put32(header, 40);
    put32(header, std::uint32_t(picture.width()));
    put32(header, std::uint32_t(picture.height()));
    put16(header, 1);
    put16(header, 24);
    put32(header, 0);
    put32(header, dataSize);
    put32(header, 3780);  // 96 pixels per inch
    put32(header, 3780);
    put32(header, 0);
    put32(header, 0);
    file.write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
    std::vector<std::uint8_t> line(stride, 0);
    std::vector<Colour> colours(std::size_t(picture.width()));
    for (int y = picture.height() - 1; y >= 0; --y) {
        const Colour* row = picture.row(y, colours.data());
        for (int x = 0; x < picture.width(); ++x) {
            line[std::size_t(x) * 3] = blueOf(row[x]);
            line[std::size_t(x) * 3 + 1] = greenOf(row[x]);
            line[std::size_t(x) * 3 + 2] = redOf(row[x]);
        }
        file.write(std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
    }
}

// Where libpng's output goes, and what went wrong: libpng reports through
// callbacks, and by default prints to standard error. Its longjmp must not
// cross a C++ exception, so a failed write is caught here, kept, and
// rethrown once libpng is done.
struct PngTarget {
    OutputFile* file = nullptr;
    std::exception_ptr writeError;
    std::string message;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
    try {
        target->file->write(std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (...) {
        target->writeError = std::current_exception();
        png_error(png, "write failed");
    }
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp message)
{
    static_cast<PngTarget*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void writePng(const PictureRows& picture, OutputFile& file)
{
    PngTarget target;
    target.file = &file;
    // Made before setjmp(), so it is released however writing ends.
    PngWriter structs;
    const Unique<PngWriter> writing(&structs);
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, pngError, pngWarning);
    structs.info = structs.png ? png_create_info_struct(structs.png) : nullptr;
    if (!structs.info)
        throw std::bad_alloc();
    png_structp png = structs.png;
    png_infop info = structs.info;
    std::vector<png_byte> line(std::size_t(picture.width()) * 3);
    std::vector<Colour> colours(std::size_t(picture.width()));
    if (setjmp(png_jmpbuf(png))) {
        if (target.writeError)
            std::rethrow_exception(target.writeError);
        throw Error(Error::Kind::Output, quotedName(file.path()) + ": cannot create: " + target.message);
    }
    // libpng refuses more than a million rows or columns unless told
    // otherwise; the format itself allows 2^31 - 1 of each.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_write_fn(png, &target, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* row = picture.row(y, colours.data());
        for (int x = 0; x < picture.width(); ++x) {
            line[std::size_t(x) * 3] = redOf(row[x]);
            line[std::size_t(x) * 3 + 1] = greenOf(row[x]);
            line[std::size_t(x) * 3 + 2] = blueOf(row[x]);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
}

}  // namespace

void checkImageSize(const std::string& path, long long width, long long height)
{
    const auto refuse = [&](const std::string& why) {
        throw Error(Error::Kind::Output, quotedName(path) + ": cannot create: " + why);
    };
    if (width <= 0 || height <= 0)
        refuse("the picture is empty, and an empty picture cannot be saved");
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (endsWithPng(path)) {
        if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
            refuse("a " + size + " picture is too large for PNG");
    } else if (width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
               kBmpHeaderSize + bmpStride(std::uint64_t(width)) * std::uint64_t(height) > kMaxBmpFileSize) {
        refuse("a " + size + " picture is too large for BMP, which stops at 4 GiB; save it as PNG");
    }
}

void writeImage(const PictureRows& picture, OutputFile& file)
{
    checkImageSize(file.path(), picture.width(), picture.height());
    if (endsWithPng(file.path()))
        writePng(picture, file);
    else
        writeBmp(picture, file);
}

namespace {

class BitmapRows final : public PictureRows {
public:
    explicit BitmapRows(const Bitmap& picture) : picture_(picture) {}
    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    const Colour* row(int y, Colour*) const override { return picture_.row(y); }

private:
    const Bitmap& picture_;
};

}  // namespace

void writeImage(const Bitmap& picture, OutputFile& file)
{
    writeImage(BitmapRows(picture), file);
}

void writeImage(const Bitmap& picture, const std::string& path)
{
    checkImageSize(path, picture.width(), picture.height());
    OutputFile file(path);
    writeImage(picture, file);
    file.commit();
}

}  // namespace charart
