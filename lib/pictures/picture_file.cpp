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
#include "pictures/picture_scaling.h"
#include "pictures/tone.h"

namespace charart {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// A bitmap says in its headers how much of it can matter; any other
// format is read whole, up to twice the largest picture held: no file
// of a picture the limit lets through is near that, and a stream without
// end must stop somewhere.
std::uint64_t usefulPictureLength(std::span<const std::uint8_t> firstBlock)
{
    if (pictureFormatOf(firstBlock) == PictureFormat::Bmp)
        return bmpUsefulLength(firstBlock);
    return 2 * std::uint64_t(kMaxPixelBytes);
}

Bitmap decodeByFormat(std::span<const std::uint8_t> bytes, PictureFormat format, const std::string& name,
                      DecodeTarget& target)
{
    switch (format) {
    case PictureFormat::Png:
        return decodePng(bytes, name);
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, name, target);
    case PictureFormat::Gif:
        return decodeGif(bytes, name);
    case PictureFormat::Webp:
        return decodeWebp(bytes, name);
    case PictureFormat::Bmp:
        break;
    }
    return decodeBmp(bytes, name);
}

// Luma in thousandths (Rec. 601: 299 R + 587 G + 114 B), against a
// percent of white's 255000. Inverted, the pixels at or above it are ink,
// a pure white one as the nearest colour that is not.
void applyThreshold(Bitmap& picture, int percent, bool invert)
{
    const std::uint32_t limit = std::uint32_t(percent) * 2550;
    for (int y = 0; y < picture.height(); ++y) {
        Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const Colour c = row[x];
            if ((299u * redOf(c) + 587u * greenOf(c) + 114u * blueOf(c) >= limit) != invert)
                row[x] = kWhite;
            else if (c == kWhite)
                row[x] = makeColour(254, 254, 254);
        }
    }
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

FileBytes readPictureBytes(const std::string& path)
{
    return readFileBytes(path, usefulPictureLength);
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
            row[x] = bytes[3] < 128 ? kWhite : makeColour(bytes[0], bytes[1], bytes[2]);
    }
}

Bitmap decodePicture(std::span<const std::uint8_t> bytes, const std::string& name, const PictureOptions& options)
{
    const PictureFormat format = pictureFormatOf(bytes);
    const int orientation = pictureOrientation(bytes, format);
    const bool swap = swapsAxes(orientation);
    // Scaled to a width, a picture need not be decoded much wider: the
    // width asked for is the decoded picture's height when it is turned.
    DecodeTarget target;
    (swap ? target.height : target.width) = std::max(0LL, options.width);
    Bitmap picture = decodeByFormat(bytes, format, name, target);
    if (target.fullWidth == 0) {
        target.fullWidth = picture.width();
        target.fullHeight = picture.height();
    }
    picture = orient(std::move(picture), orientation);
    const ToneMethod tone = resolveTone(options.tone, picture);
    if (options.width > 0 && !picture.empty()) {
        const double fullWidth = swap ? target.fullHeight : target.fullWidth;
        const double fullHeight = swap ? target.fullWidth : target.fullHeight;
        const long long height =
            std::max(1LL, std::llround(fullHeight * double(options.width) / fullWidth));
        if (options.width != picture.width() || height != picture.height())
            picture = scalePicture(picture, options.width, height, name);
    }
    if (options.threshold)
        applyThreshold(picture, *options.threshold, options.invert);
    else if (tone != ToneMethod::Keep || options.invert)
        applyTone(picture, tone, options.invert, options.levels);
    return picture;
}

Bitmap readPictureFile(const std::string& path, const PictureOptions& options)
{
    return decodePicture(readPictureBytes(path).bytes(), path, options);
}

}  // namespace charart
