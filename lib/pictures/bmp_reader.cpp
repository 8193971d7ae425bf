#include "charart/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <unistd.h>

#include "base/quoted.h"
#include "charart/error.h"
#include "pictures/bmp_ink.h"
#include "base/huge_pages.h"
#include "pictures/picture_decoders.h"
#include "charart/input_file.h"

namespace charart {
namespace {

constexpr char kStreamReadError[] = "Stream read error";
constexpr char kInvalidBitmap[] = "Bitmap image is not valid";
constexpr char kNotAPicture[] = " is not a picture charart can read (PNG, JPEG, GIF, WebP or BMP)";
constexpr char kDamaged[] = " is not a valid BMP picture: its headers are damaged";
constexpr char kCutShort[] = " is not a valid BMP picture: it is cut short";

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kOs2HeaderSize = 64;

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// A bitmap fails before the file it came from is known: the window's words,
// and the plain ones that follow the file's name once named() knows it.
struct Fault {
    Error::Kind kind;
    std::string windowText;
    std::string plainly;
};

[[noreturn]] void fail(const char* windowText, const char* plainly)
{
    throw Fault{Error::Kind::Input, windowText, plainly};
}

// What `decode` gives, or its fault as an Error naming the file.
template <typename Decode>
auto named(const std::string& name, Decode&& decode)
{
    try {
        return decode();
    } catch (const Fault& fault) {
        const std::string subject = name.empty() ? "the picture" : quotedName(name);
        throw Error(fault.kind, subject + fault.plainly, fault.windowText);
    }
}

std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool knownHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12:   // OS/2 1.x core header
    case 40:   // BITMAPINFOHEADER
    case 52:   // + RGB masks
    case 56:   // + alpha mask
    case 64:   // OS/2 2.x
    case 108:  // BITMAPV4HEADER
    case 124:  // BITMAPV5HEADER
        return true;
    default:
        return false;
    }
}

// Everything the headers say, checked; the file is at least as long as the
// info header and any masks that follow it.
struct Header {
    std::uint32_t dataOffset = 0;  // bfOffBits
    std::uint32_t headerSize = 0;
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint64_t colourTableBytes = 0;  // as declared, before bfOffBits has its say
    std::size_t colourTableStart = 0;
    std::size_t colourEntrySize = 4;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue

    std::uint64_t stride() const { return (std::uint64_t(width) * unsigned(bitCount) + 31) / 32 * 4; }
    bool rle() const { return compression == kRle8 || compression == kRle4; }
};

Header readHeader(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* b = bytes.data();
    const bool signed_ = bytes.size() >= 2 && b[0] == 'B' && b[1] == 'M';
    if (bytes.size() < kFileHeaderSize)
        fail(kStreamReadError, signed_ ? kCutShort : kNotAPicture);
    if (!signed_)
        fail(kInvalidBitmap, kNotAPicture);
    if (bytes.size() < kFileHeaderSize + 4)
        fail(kInvalidBitmap, kDamaged);

    Header h;
    h.dataOffset = le32(b + 10);
    h.headerSize = le32(b + 14);
    if (!knownHeaderSize(h.headerSize) || bytes.size() < kFileHeaderSize + h.headerSize)
        fail(kInvalidBitmap, kDamaged);

    const std::uint8_t* info = b + kFileHeaderSize;
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    std::uint32_t coloursUsed = 0;
    if (h.headerSize == kCoreHeaderSize) {
        width = le16(info + 4);
        height = le16(info + 6);
        planes = le16(info + 8);
        h.bitCount = le16(info + 10);
        h.colourEntrySize = 3;
    } else {
        width = std::int32_t(le32(info + 4));
        height = std::int32_t(le32(info + 8));
        planes = le16(info + 12);
        h.bitCount = le16(info + 14);
        h.compression = le32(info + 16);
        coloursUsed = le32(info + 32);
    }

    if (planes != 1)
        fail(kInvalidBitmap, kDamaged);
    const int bpp = h.bitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        fail(kInvalidBitmap, kDamaged);
    const bool bitFields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    const bool compressionFits =
        h.compression == kRgb || (h.compression == kRle8 && bpp == 8) ||
        (h.compression == kRle4 && bpp == 4) ||
        // OS/2 2.x uses 3 for Huffman coding, which nobody writes any more.
        (bitFields && (bpp == 16 || bpp == 32) && h.headerSize != kOs2HeaderSize);
    if (!compressionFits)
        fail(kInvalidBitmap, kDamaged);
    if (width <= 0 || height == 0)
        fail(kInvalidBitmap, kDamaged);
    h.topDown = height < 0;
    height = height < 0 ? -height : height;
    // Compressed rows are always stored bottom-up; Windows refuses the
    // combination, so there is no file that means something by it.
    if (h.topDown && h.rle())
        fail(kInvalidBitmap, kDamaged);
    // Width and height fit in 32 bits each, so the product cannot wrap in 64.
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixelBytes / sizeof(Colour))
    {
        const Error error = pictureTooLarge(", a " + std::to_string(width) + "×" + std::to_string(height) + " bitmap,");
        throw Fault{error.kind(), error.windowText(), error.what()};
    }
    h.width = int(width);
    h.height = int(height);

    h.colourTableStart = kFileHeaderSize + h.headerSize;
    if (bitFields) {
        const std::uint8_t* masks = info + kInfoHeaderSize;
        if (h.headerSize == kInfoHeaderSize) {
            // A plain info header has no room for masks, so they follow it.
            const std::size_t maskBytes = h.compression == kAlphaBitFields ? 16 : 12;
            if (bytes.size() < h.colourTableStart + maskBytes)
                fail(kStreamReadError, kCutShort);
            h.colourTableStart += maskBytes;
        }
        h.masks = {le32(masks), le32(masks + 4), le32(masks + 8)};
    } else if (bpp == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bpp == 32) {
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    }
    if (bpp == 16) {
        for (auto& mask : h.masks)
            mask &= 0xFFFF;
    }

    std::uint64_t entries = coloursUsed;
    if (bpp <= 8 && entries == 0)
        entries = std::uint64_t(1) << bpp;
    h.colourTableBytes = entries * h.colourEntrySize;
    return h;
}

// Where the colour table and the pixels are, given the whole file's length.
struct Layout {
    std::size_t paletteEntries = 0;  // entries worth reading
    std::size_t pixelStart = 0;
};

Layout locate(const Header& h, std::size_t fileSize)
{
    std::uint64_t tableBytes = h.colourTableBytes;
    std::uint64_t pixelStart = 0;
    if (h.dataOffset >= h.colourTableStart && h.dataOffset <= fileSize) {
        // A table that runs into the pixels is shorter than declared; several
        // writers leave biClrUsed at 0 and store only the colours they use.
        tableBytes = std::min<std::uint64_t>(tableBytes, h.dataOffset - h.colourTableStart);
        pixelStart = h.dataOffset;
    } else {
        // bfOffBits points into the headers or past the end: the pixels are
        // where they would be without a gap.
        pixelStart = h.colourTableStart + tableBytes;
    }
    if (h.colourTableStart + tableBytes > fileSize)
        fail(kStreamReadError, kCutShort);

    Layout layout;
    layout.pixelStart = std::size_t(pixelStart);
    if (h.bitCount <= 8) {
        layout.paletteEntries = std::size_t(
            std::min<std::uint64_t>(tableBytes / h.colourEntrySize, std::uint64_t(1) << h.bitCount));
    }
    return layout;
}

// The file length past which no byte can change the picture.
std::uint64_t usefulLength(const Header& h)
{
    const std::uint64_t start =
        std::max<std::uint64_t>(h.dataOffset, h.colourTableStart + h.colourTableBytes);
    const std::uint64_t rows = std::uint64_t(h.height);
    // An encoder needs at most two bytes a pixel (runs of one) plus an end of
    // line per row; a delta costs four bytes but skips at least one pixel.
    const std::uint64_t data =
        h.rle() ? 4 * (std::uint64_t(h.width) + 1) * rows + 2 : h.stride() * rows;
    return start + data;
}

// Widens a masked channel to 0..255, rounding to nearest so that the top
// value is 255 at any depth.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    std::array<std::uint8_t, 256> narrow{};  // value -> 0..255, when max < 256

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        if (max < 256) {
            for (std::uint32_t v = 0; v <= max; ++v)
                narrow[v] = widen(v);
        }
    }
    std::uint8_t widen(std::uint32_t v) const
    {
        return max == 0 ? 0 : std::uint8_t((std::uint64_t(v) * 255 + max / 2) / max);
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t v = (pixel & mask) >> shift;
        return max < 256 ? narrow[v] : widen(v);
    }
};

using Palette = std::array<Colour, 256>;

// Indices past the stored colours read as black rather than as whatever
// follows the table.
Palette readPalette(const std::uint8_t* table, std::size_t entries, std::size_t entrySize)
{
    Palette palette{};
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = table + i * entrySize;
        palette[i] = makeColour(e[2], e[1], e[0]);
    }
    return palette;
}

// Row decoders: `count` pixels from `src`, which holds at least that many.
void rowIndexed1(const std::uint8_t* src, int count, const Palette& pal, Colour* dst)
{
    for (int x = 0; x < count; ++x)
        dst[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
}

void rowIndexed4(const std::uint8_t* src, int count, const Palette& pal, Colour* dst)
{
    for (int x = 0; x < count; ++x)
        dst[x] = pal[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
}

void rowIndexed8(const std::uint8_t* src, int count, const Palette& pal, Colour* dst)
{
    for (int x = 0; x < count; ++x)
        dst[x] = pal[src[x]];
}

void rowBgr(const std::uint8_t* src, int count, std::size_t step, Colour* dst)
{
    for (int x = 0; x < count; ++x, src += step)
        dst[x] = makeColour(src[2], src[1], src[0]);
}

// Calls `each(src, count, y)` for each row the file holds, with the
// picture row it is and how many of its pixels are present.
template <typename Each>
void forEachRow(const Header& h, std::span<const std::uint8_t> data, Each&& each)
{
    const std::uint64_t stride = h.stride();
    for (int r = 0; r < h.height; ++r) {
        const std::uint64_t offset = stride * std::uint64_t(r);
        if (offset >= data.size())
            break;
        const std::uint64_t present = std::min<std::uint64_t>(stride, data.size() - offset);
        const int count = int(std::min<std::uint64_t>(std::uint64_t(h.width), present * 8 / unsigned(h.bitCount)));
        each(data.data() + offset, count, h.topDown ? r : h.height - 1 - r);
    }
}

template <typename RowFn>
void decodeRows(const Header& h, std::span<const std::uint8_t> data, Bitmap& bitmap, RowFn&& decodeRow)
{
    forEachRow(h, data, [&](const std::uint8_t* src, int count, int y) { decodeRow(src, count, bitmap.row(y)); });
}

// A row of 16- or 32-bit pixels whose channels the header's masks place.
template <int Bytes>
auto maskedRow(const Header& h)
{
    return [red = Channel(h.masks[0]), green = Channel(h.masks[1]), blue = Channel(h.masks[2])](
               const std::uint8_t* s, int n, Colour* d) {
        for (int x = 0; x < n; ++x) {
            const std::uint32_t v = Bytes == 2 ? le16(s + 2 * x) : le32(s + 4 * x);
            d[x] = makeColour(red(v), green(v), blue(v));
        }
    };
}

// Calls `use(decodeRow)` with the row decoder for the header's depth.
template <typename Use>
void withRowDecoder(const Header& h, const Palette& palette, Use&& use)
{
    switch (h.bitCount) {
    case 1:
        use([&](const std::uint8_t* s, int n, Colour* d) { rowIndexed1(s, n, palette, d); });
        break;
    case 4:
        use([&](const std::uint8_t* s, int n, Colour* d) { rowIndexed4(s, n, palette, d); });
        break;
    case 8:
        use([&](const std::uint8_t* s, int n, Colour* d) { rowIndexed8(s, n, palette, d); });
        break;
    case 16:
        use(maskedRow<2>(h));
        break;
    case 24:
        use([](const std::uint8_t* s, int n, Colour* d) { rowBgr(s, n, 3, d); });
        break;
    case 32:
        if (h.masks == std::array<std::uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF})
            use([](const std::uint8_t* s, int n, Colour* d) { rowBgr(s, n, 4, d); });
        else
            use(maskedRow<4>(h));
        break;
    }
}

// Plays an RLE4/RLE8 stream onto a black picture. Pixels that a delta, an end
// of line or an end of picture skips keep that black, like pixels missing from
// a cut file: the stream never said what they are, and on a picture meant for
// ink a gap that shows is better than one that hides. Anything that would
// land outside the picture is dropped.
void decodeRle(const Header& h, std::span<const std::uint8_t> data, const Palette& pal, Bitmap& bitmap)
{
    const bool four = h.compression == kRle4;
    const int width = h.width;
    const std::uint8_t* p = data.data();
    const std::uint8_t* const end = p + data.size();
    int x = 0;  // never above width, so it cannot overflow however long the stream
    int y = 0;  // rows from the bottom
    while (end - p >= 2 && y < h.height) {
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        Colour* row = bitmap.row(h.height - 1 - y);
        if (count != 0) {
            const int n = std::min(int(count), width - x);
            if (four) {
                const Colour pair[2] = {pal[value >> 4], pal[value & 0xF]};
                for (int i = 0; i < n; ++i)
                    row[x + i] = pair[i & 1];
            } else {
                std::fill_n(row + x, n, pal[value]);
            }
            x += n;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // delta
            if (end - p < 2)
                break;
            x = std::min(width, x + p[0]);
            y += p[1];
            p += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t present = std::min<std::size_t>(bytes, std::size_t(end - p));
            const int available = int(four ? std::min<std::size_t>(value, present * 2) : present);
            const int n = std::min(available, width - x);
            for (int i = 0; i < n; ++i)
                row[x + i] = four ? pal[(p[i >> 1] >> ((i & 1) ? 0 : 4)) & 0xF] : pal[p[i]];
            x += n;
            p += std::min<std::size_t>(bytes + (bytes & 1), std::size_t(end - p));
        }
    }
}

InkBand decodeInk(std::span<const std::uint8_t> bytes);

Bitmap decodeWholeBmp(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    const Header h = readHeader(bytes);
    const Layout layout = locate(h, bytes.size());
    const auto data = bytes.subspan(layout.pixelStart);

    // Black where the file has nothing to say: a picture cut short shows the
    // damage as ink instead of passing for a blank page.
    Bitmap bitmap(h.width, h.height, kBlack);
    const Palette palette =
        readPalette(bytes.data() + h.colourTableStart, layout.paletteEntries, h.colourEntrySize);

    if (h.rle()) {
        decodeRle(h, data, palette, bitmap);
        return bitmap;
    }
    withRowDecoder(h, palette, [&](auto&& decodeRow) { decodeRows(h, data, bitmap, decodeRow); });
    return bitmap;
}

}  // namespace

Bitmap decodeBmp(std::span<const std::uint8_t> bytes, const std::string& name)
{
    return named(name, [&] { return decodeWholeBmp(bytes); });
}

std::uint64_t bmpUsefulLength(std::span<const std::uint8_t> firstBlock)
{
    // Headers that say nothing sensible make the first block all that
    // matters; the decoder then tells what is wrong, naming the file.
    try {
        return usefulLength(readHeader(firstBlock));
    } catch (const Fault&) {
        return firstBlock.size();
    }
}

FileBytes readBmpBytes(const std::string& path)
{
    return readFileBytes(path, bmpUsefulLength);
}

Bitmap readBmpFile(const std::string& path)
{
    return decodeBmp(readBmpBytes(path).bytes(), path);
}

InkBand decodeBmpInk(std::span<const std::uint8_t> bytes, const std::string& name)
{
    return named(name, [&] { return decodeInk(bytes); });
}

namespace {

InkBand decodeInk(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    const Header h = readHeader(bytes);
    const Layout layout = locate(h, bytes.size());
    // A run-length picture says where its pixels go only in order; it is
    // small enough to decode whole.
    if (h.rle()) {
        const Bitmap whole = decodeWholeBmp(bytes);
        InkBand ink(whole.width(), whole.height());
        for (int y = 0; y < whole.height(); ++y)
            packInk(whole.row(y), whole.width(), ink.row(y));
        return ink;
    }
    const auto data = bytes.subspan(layout.pixelStart);
    const Palette palette =
        readPalette(bytes.data() + h.colourTableStart, layout.paletteEntries, h.colourEntrySize);
    InkBand ink(h.width, h.height);
    // Rows are written whole, pixels the file cuts short as ink; rows it
    // does not reach are filled after, so most rows are written once.
    int rowsHeld = 0;
    std::vector<Colour> row(std::size_t(h.width));
    const auto each = [&](auto&& decodeRow) {
        forEachRow(h, data, [&](const std::uint8_t* src, int count, int y) {
            std::fill(row.begin() + count, row.end(), kBlack);
            decodeRow(src, count, row.data());
            packInk(row.data(), h.width, ink.row(y));
            ++rowsHeld;
        });
    };
    if (h.bitCount == 24) {
        // The common case, judged straight from the bytes, eight pixels of
        // white (24 bytes of 0xFF) at a time where the picture is blank.
        forEachRow(h, data, [&](const std::uint8_t* s, int n, int y) {
            std::uint8_t* bits = ink.row(y);
            int x = 0;
            for (; x + 8 <= n; x += 8, s += 24) {
                std::uint64_t words[3];
                std::memcpy(words, s, 24);
                if ((words[0] & words[1] & words[2]) == ~std::uint64_t(0)) {
                    bits[x >> 3] = 0;
                    continue;
                }
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k)
                    byte |= unsigned((s[3 * k] & s[3 * k + 1] & s[3 * k + 2]) != 0xFF) << k;
                bits[x >> 3] = std::uint8_t(byte);
            }
            for (; x < h.width; ++x, s += 3) {
                const auto bit = std::uint8_t(1u << (x & 7));
                const bool blank = x < n && (s[0] & s[1] & s[2]) == 0xFF;
                bits[x >> 3] = blank ? std::uint8_t(bits[x >> 3] & ~bit) : std::uint8_t(bits[x >> 3] | bit);
            }
            ++rowsHeld;
        });
    } else {
        withRowDecoder(h, palette, each);
    }
    // forEachRow stops at the first row the file does not reach: the rest
    // are black.
    for (int r = rowsHeld; r < h.height; ++r) {
        setBits(ink.row(h.topDown ? r : h.height - 1 - r), 0, h.width);
    }
    return ink;
}

}  // namespace

// Shared by every picture format; here because the web page's build, which
// reads bitmaps only, has it too.
Error pictureTooLarge(const std::string& what)
{
    char code[64];
    std::snprintf(code, sizeof code, "System Error.  Code: %d.\r\n", ENOMEM);
    return Error(Error::Kind::Resource,
                 what + " is larger than the " + std::to_string(kMaxPixelBytes / sizeof(Colour) >> 20) +
                     "-megapixel limit",
                 code + systemErrorText(ENOMEM));
}

}  // namespace charart
