#include "charart/picture_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/quoted.h"
#include "charart/bmp_reader.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_orientation.h"
#include "pictures/picture_preparation.h"
#include "pictures/picture_source.h"

namespace charart {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

PictureFormat pictureFormatOf(std::span<const std::uint8_t> bytes)
{
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv))
        return PictureFormat::Png;
    if (startsWith(bytes, "\xff\xd8\xff"sv))
        return PictureFormat::Jpeg;
    if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv))
        return PictureFormat::Gif;
    if (startsWith(bytes, "RIFF"sv) && startsWith(bytes.subspan(std::min<std::size_t>(8, bytes.size())), "WEBP"sv))
        return PictureFormat::Webp;
    return PictureFormat::Bmp;
}

void failPicture(const std::string& name, std::string_view format, std::string_view why)
{
    throw Error(Error::Kind::Input,
                quotedName(name) + " is not a valid " + std::string(format) + " picture: " + std::string(why));
}

void checkPictureSize(long long width, long long height, const std::string& name, std::string_view format)
{
    if (width <= 0 || height <= 0)
        failPicture(name, format, "it has no pixels");
    // Both come from fields of at most 32 bits, so the product cannot wrap.
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixelBytes / sizeof(Colour))
        throw pictureTooLarge(quotedName(name) + ", a " + std::to_string(width) + "×" + std::to_string(height) +
                              " picture,");
}

void settleAlpha(Bitmap& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        Colour* row = picture.row(y);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
        for (int x = 0; x < picture.width(); ++x, bytes += 4)
            row[x] = settledPixel(bytes);
    }
}

Bitmap decodePicture(PictureSource& source, const PictureOptions& options)
{
    const PictureFormat format = pictureFormatOf(source.head());
    DecodeTarget target;
    // Scaled to a width, a picture need not be decoded much wider.
    target.width = std::max(0LL, options.width);
    Bitmap picture;
    switch (format) {
    case PictureFormat::Png:
        source.setFormat("PNG");
        picture = decodePng(source, target);
        break;
    case PictureFormat::Jpeg:
        source.setFormat("JPEG");
        picture = decodeJpeg(source, target);
        break;
    case PictureFormat::Gif:
        source.setFormat("GIF");
        picture = decodeGif(source);
        break;
    case PictureFormat::Webp:
        source.setFormat("WebP");
        picture = decodeWebp(source, target);
        break;
    case PictureFormat::Bmp:
        // A bitmap says in its headers how much of it can matter.
        picture = decodeBmp(source.readWhole(bmpUsefulLength(source.head())), source.name());
        break;
    }
    if (target.fullWidth == 0) {
        target.fullWidth = picture.width();
        target.fullHeight = picture.height();
    }
    const bool swap = swapsAxes(target.orientation);
    picture = orient(std::move(picture), target.orientation);
    return preparePicture(std::move(picture), options, source.name(), swap ? target.fullHeight : target.fullWidth,
                          swap ? target.fullWidth : target.fullHeight);
}

Bitmap decodePicture(std::span<const std::uint8_t> bytes, const std::string& name, const PictureOptions& options)
{
    PictureSource source(bytes, name);
    return decodePicture(source, options);
}

Bitmap readPictureFile(const std::string& path, const PictureOptions& options)
{
    PictureSource source(path);
    return decodePicture(source, options);
}

}  // namespace charart
