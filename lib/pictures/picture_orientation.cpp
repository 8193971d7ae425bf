#include "pictures/picture_orientation.h"

#include <cstring>
#include <string_view>

namespace charart {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool startsWith(Bytes bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

std::uint32_t bigEndian(const std::uint8_t* p, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[i];
    return value;
}

std::uint32_t littleEndian(const std::uint8_t* p, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// The orientation tag (0x0112, one SHORT) of the first directory of a TIFF
// structure; 1 for anything else. Every offset is checked against the
// block, and only the first directory is looked at, so hostile offsets can
// neither escape nor loop.
int tiffOrientation(Bytes tiff)
{
    using namespace std::string_view_literals;
    // Some writers keep the JPEG block's own "Exif\0\0" in PNG and WebP.
    if (startsWith(tiff, "Exif\0\0"sv))
        tiff = tiff.subspan(6);
    const bool big = startsWith(tiff, "MM\0*"sv);
    if (!big && !startsWith(tiff, "II*\0"sv))
        return 1;
    const auto read = [&](std::size_t at, int count) {
        return big ? bigEndian(tiff.data() + at, count) : littleEndian(tiff.data() + at, count);
    };
    if (tiff.size() < 8)
        return 1;
    const std::size_t directory = read(4, 4);
    if (directory > tiff.size() || tiff.size() - directory < 2)
        return 1;
    const std::size_t entries = read(directory, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            return 1;
        if (read(entry, 2) != 0x0112)
            continue;
        if (read(entry + 2, 2) != 3 || read(entry + 4, 4) != 1)
            return 1;
        const std::uint32_t value = read(entry + 8, 2);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// The first APP1 block that starts "Exif\0\0", among the markers before
// the first scan.
Bytes jpegExif(Bytes bytes)
{
    using namespace std::string_view_literals;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return {};
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)  // start of scan, end of image
            return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian(bytes.data() + at + 2, 2);
        if (length < 2 || length > bytes.size() - at - 2)
            return {};
        const Bytes payload = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE1 && startsWith(payload, "Exif\0\0"sv))
            return payload;
        at += 2 + length;
    }
    return {};
}

Bytes pngExif(Bytes bytes)
{
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = bigEndian(bytes.data() + at, 4);
        if (length > bytes.size() - at - 12)
            return {};
        const Bytes type = bytes.subspan(at + 4, 4);
        if (startsWith(type, "eXIf"))
            return bytes.subspan(at + 8, length);
        if (startsWith(type, "IEND"))
            return {};
        at += 12 + length;
    }
    return {};
}

Bytes webpExif(Bytes bytes)
{
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::size_t length = littleEndian(bytes.data() + at + 4, 4);
        if (length > bytes.size() - at - 8)
            return {};
        if (startsWith(bytes.subspan(at, 4), "EXIF"))
            return bytes.subspan(at + 8, length);
        at += 8 + length + (length & 1);
    }
    return {};
}

}  // namespace

int exifOrientation(std::span<const std::uint8_t> exif)
{
    return tiffOrientation(exif);
}

int pictureOrientation(std::span<const std::uint8_t> bytes, PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return tiffOrientation(jpegExif(bytes));
    case PictureFormat::Png:
        return tiffOrientation(pngExif(bytes));
    case PictureFormat::Webp:
        return tiffOrientation(webpExif(bytes));
    case PictureFormat::Gif:
    case PictureFormat::Bmp:
        break;
    }
    return 1;
}

Bitmap orient(Bitmap picture, int orientation)
{
    if (orientation < 2 || orientation > 8 || picture.empty())
        return picture;
    const int width = picture.width();
    const int height = picture.height();
    const bool swap = swapsAxes(orientation);
    Bitmap turned = Bitmap::unset(swap ? height : width, swap ? width : height);
    // Where the turned picture's pixel (x, y) was stored.
    for (int y = 0; y < turned.height(); ++y) {
        Colour* row = turned.row(y);
        for (int x = 0; x < turned.width(); ++x) {
            int fromX = x;
            int fromY = y;
            switch (orientation) {
            case 2: fromX = width - 1 - x; break;
            case 3: fromX = width - 1 - x; fromY = height - 1 - y; break;
            case 4: fromY = height - 1 - y; break;
            case 5: fromX = y; fromY = x; break;
            case 6: fromX = y; fromY = height - 1 - x; break;
            case 7: fromX = width - 1 - y; fromY = height - 1 - x; break;
            case 8: fromX = width - 1 - y; fromY = x; break;
            }
            row[x] = picture.row(fromY)[fromX];
        }
    }
    return turned;
}

}  // namespace charart
