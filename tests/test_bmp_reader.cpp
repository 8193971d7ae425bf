/*
 * Checks BMP decoding from memory and from files, pipes and FIFOs, both to full colour and to ink
 * bits. Inputs come from sample files in the test data, compared with PPM references or a table of
 * outcomes, and from files built here: a test fills BmpFields, directly or through
 * encodePicture(), and buildBmp() turns them into bytes. Expected pictures are written down pixel
 * by pixel or taken from a second way of decoding the same bytes. Failures are compared by the
 * window text of the Error thrown, which errorOf() extracts. Damaged pixel data is expected to
 * leave black pixels, whereas unusable headers are expected to throw.
 */
#include "charart/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "charart/error.h"
#include "files/paths.h"
#include "pictures/bmp_ink.h"

namespace charart {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The window's texts, which it has always shown.
const std::string kStreamReadError = "Stream read error.";
const std::string kInvalidBitmap = "Bitmap image is not valid.";
// 12 is the number of ENOMEM on Linux. The wording after the line break comes from
// systemErrorText(), so the expectation follows whatever text that gives.
const std::string kOutOfMemory = "System Error.  Code: 12.\r\n" + systemErrorText(ENOMEM) + ".";

const fs::path kData = CHARART_TEST_DATA;

// A file that cannot be opened gives no bytes, so callers that depend on the content check it
// themselves, as readPpm() does.
Bytes readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes on return, so a reader that comes next sees all
// the bytes.
void writeAll(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The window's text of the Error `action` throws, or nothing.
template <typename Action>
std::optional<std::string> errorOf(Action&& action)
{
    // Just Error is caught. Another exception type passes through and fails the running test, so a
    // decoder that throws something else cannot be mistaken for one that reports properly.
    try {
        action();
    } catch (const Error& e) {
        return e.windowText();
    }
    return std::nullopt;
}

// Drops the picture, for tests that care about the message alone; nothing in the result means the
// bytes decoded.
std::optional<std::string> decodeError(const Bytes& bytes)
{
    return errorOf([&] { decodeBmp(bytes); });
}

class TempDir {
public:
    TempDir()
    {
        // mkdtemp() replaces the six X characters in place, which is why it gets the string's own
        // writable buffer, and creates the folder under that unique name.
        std::string pattern = (fs::temp_directory_path() / "charart-bmp-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // Takes along whatever the test left inside, FIFOs and files without permissions included:
    // removing an entry depends on the rights to the folder, not to the file.
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A binary P6 file, 8 bits a channel.
Bitmap readPpm(const fs::path& path)
{
    const Bytes bytes = readAll(path);
    // Reading starts behind the two-byte "P6" mark. The mark itself is checked further down, after
    // the numbers: `number` tests its position against the size, so a file that is too short
    // yields zeros and is then rejected.
    std::size_t pos = 2;
    // Skips white space and comments, which run from '#' to the end of the line, then reads
    // decimal digits. It stops at the first byte that is not a digit and leaves that one unread.
    auto number = [&] {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        int value = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            value = value * 10 + (bytes[pos++] - '0');
        return value;
    };
    const int width = number();
    const int height = number();
    const int maxValue = number();
    // Exactly one white space byte parts the maximum value from the pixels. Skipping more would
    // swallow pixel bytes that happen to have the value of a space or a line feed.
    ++pos;
    // The size check covers the pixels too, so the loops below can index without testing. A broken
    // reference throws rather than passing as a decoder mismatch.
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6' || maxValue != 255 ||
        bytes.size() < pos + std::size_t(width) * std::size_t(height) * 3)
        throw std::runtime_error("unreadable reference " + path.string());
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pos += 3)
            bitmap.setPixel(x, y, makeColour(bytes[pos], bytes[pos + 1], bytes[pos + 2]));
    return bitmap;
}

// ---------------------------------------------------------------------------
// Building files

void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    // Lowest byte first, as BMP stores its numbers: 0x1234 becomes 34 12. It overwrites and does
    // not grow the vector, so `at` + 1 must already be inside it.
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// The defaults describe one uncompressed 24-bit pixel behind a 40-byte info header, so a test sets
// just what it is about. The fields need not agree with each other, which is how the broken
// headers are made.
struct BmpFields {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    // Negative for rows stored from the top down.
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    // Written as given and independent of the palette's length, so a file can declare more or
    // fewer colours than it holds.
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks;  // inside headers of 52 bytes and up, else after the header
    std::vector<Colour> palette;
    std::optional<std::uint32_t> dataOffset;  // default: straight after the palette
    Bytes pixels;
};

// Lays the parts out in file order: file header, info header, masks that do not fit in it,
// palette, pixels. The offset and the total size are filled in as soon as the vector's length
// gives them.
Bytes buildBmp(const BmpFields& f)
{
    // The vector starts zeroed, so header fields that are not set below read as 0.
    Bytes b(14 + f.headerSize);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 14, f.headerSize);
    // The 12-byte header has 16-bit sizes, and its fields end with the bit count. Compression and
    // the number of colours have no place there and are ignored.
    if (f.headerSize == 12) {
        put16(b, 18, std::uint32_t(f.width));
        put16(b, 20, std::uint32_t(f.height));
        put16(b, 22, f.planes);
        put16(b, 24, f.bitCount);
    } else {
        put32(b, 18, std::uint32_t(f.width));
        put32(b, 22, std::uint32_t(f.height));
        put16(b, 26, f.planes);
        put16(b, 28, f.bitCount);
        put32(b, 30, f.compression);
        put32(b, 34, std::uint32_t(f.pixels.size()));
        put32(b, 46, f.coloursUsed);
    }
    for (std::size_t i = 0; i < f.masks.size(); ++i) {
        // From 52 bytes on the masks sit inside the header, at 14 + 40 = 54. The 64-byte OS/2
        // header is the exception, because it uses those positions for other fields.
        if (f.headerSize >= 52 && f.headerSize != 64) {
            put32(b, 54 + 4 * i, f.masks[i]);
        } else {
            b.resize(b.size() + 4);
            put32(b, b.size() - 4, f.masks[i]);
        }
    }
    for (Colour c : f.palette) {
        // Colours are stored blue, green, red, in three bytes behind a 12-byte header and in four
        // behind the others.
        b.insert(b.end(), {blueOf(c), greenOf(c), redOf(c)});
        if (f.headerSize != 12)
            b.push_back(0xA5);  // the reserved byte never reaches the picture
    }
    // Has to run before the pixels are appended, while the vector's size is still where they
    // start. With a 40-byte header and two colours that is 14 + 40 + 8 = 62.
    put32(b, 10, f.dataOffset.value_or(std::uint32_t(b.size())));
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
    put32(b, 2, std::uint32_t(b.size()));
    return b;
}

// How a test picture is stored.
struct Layout {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks = {};  // written to the file
    std::array<std::uint32_t, 3> pixelMasks = {};  // what the pixels use; BI_RGB defaults if unset
    bool topDown = false;
};

// Stores a picture whose channels are all 0 or 255, so that it is exact at any
// depth. Bits no channel uses are set, to show they are ignored.
Bytes encodePicture(const Bitmap& picture, const Layout& layout)
{
    // The picture's channels must be 0 or 255: a nonzero channel sets all bits of its mask, so
    // intermediate levels would come out at full intensity.
    BmpFields f;
    f.headerSize = layout.headerSize;
    f.width = picture.width();
    f.height = layout.topDown ? -picture.height() : picture.height();
    f.bitCount = layout.bitCount;
    f.compression = layout.compression;
    f.masks = layout.masks;

    const int bpp = layout.bitCount;
    auto masks = layout.pixelMasks;
    // All zero stands for "not given". The fallback is 5-5-5 for 16 bits and one byte a channel
    // for the deeper formats.
    if (masks == std::array<std::uint32_t, 3>{})
        masks = bpp == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x3E0, 0x1F}
                          : std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    // Collects the palette in order of first appearance. The picture must not have more colours
    // than the depth can index, so 1 bit allows two.
    if (bpp <= 8) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (std::find(f.palette.begin(), f.palette.end(), picture.pixel(x, y)) == f.palette.end())
                    f.palette.push_back(picture.pixel(x, y));
    }
    // Rows are padded to a multiple of four bytes. Three pixels at 24 bits are 72 bits, and (72 +
    // 31) / 32 * 4 gives 12 bytes; at 1 bit, (3 + 31) / 32 * 4 gives 4.
    const std::size_t stride = (std::size_t(picture.width()) * bpp + 31) / 32 * 4;
    for (int r = 0; r < picture.height(); ++r) {
        // Bottom-up files begin with the last row: of two rows, r = 0 stores y = 1.
        const int y = layout.topDown ? r : picture.height() - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < picture.width(); ++x) {
            const Colour c = picture.pixel(x, y);
            if (bpp <= 8) {
                const auto index = std::uint32_t(std::find(f.palette.begin(), f.palette.end(), c) - f.palette.begin());
                const std::size_t bit = std::size_t(x) * bpp;
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0; at 1 bit, x = 2 shifts by 8 - 1 - 2 = 5.
                row[bit / 8] |= std::uint8_t(index << (8 - bpp - bit % 8));
            } else if (bpp == 24) {
                row[3 * x] = blueOf(c);
                row[3 * x + 1] = greenOf(c);
                row[3 * x + 2] = redOf(c);
            } else {
                // Starts with the bits outside the three masks set. For 5-5-5 that is bit 15 of
                // the stored two bytes, which a reader must leave out of the colour.
                std::uint32_t v = ~(masks[0] | masks[1] | masks[2]);
                if (redOf(c))
                    v |= masks[0];
                if (greenOf(c))
                    v |= masks[1];
                if (blueOf(c))
                    v |= masks[2];
                // Writes the low bpp / 8 bytes, lowest first, so for 16 bits the upper half of `v`
                // is dropped.
                for (int i = 0; i < bpp / 8; ++i)
                    row[std::size_t(x) * bpp / 8 + i] = std::uint8_t(v >> (8 * i));
            }
        }
        f.pixels.insert(f.pixels.end(), row.begin(), row.end());
    }
    return buildBmp(f);
}

constexpr Colour kRed = makeColour(255, 0, 0);
constexpr Colour kGreen = makeColour(0, 255, 0);
constexpr Colour kBlue = makeColour(0, 0, 255);
constexpr Colour kYellow = makeColour(255, 255, 0);

// The pixels run left to right and top to bottom, and their number should be a multiple of the
// width, because the height comes from the division.
Bitmap pictureOf(int width, const std::vector<Colour>& pixels)
{
    Bitmap bitmap(width, int(pixels.size()) / width);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        bitmap.setPixel(int(i) % width, int(i) / width, pixels[i]);
    return bitmap;
}

// Three wide so that every depth needs row padding.
const Bitmap kColourPicture = pictureOf(3, {kWhite, kRed, kGreen, kBlue, kBlack, kYellow});
// A separate picture for 1 bit, where the palette has room for just two colours; the other one has
// six.
const Bitmap kTwoColourPicture = pictureOf(3, {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite});

// ---------------------------------------------------------------------------
// Reference corpus

std::vector<fs::path> filesIn(const fs::path& dir, const char* extension)
{
    // The order of a directory listing is unspecified. Sorting gives the same order on each run,
    // which keeps traces that show an index meaningful.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(BmpCorpus, GoodFilesMatchReference)
{
    const auto files = filesIn(kData / "good", ".bmp");
    // Guards against passing on an incomplete folder, since the loop would have nothing to
    // compare.
    ASSERT_GE(files.size(), 27u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The reference for pal4rle goes wrong from the first RLE4 absolute
        // run of odd length (second row, x 16) and drifts from there on.
        // Played by the format, the stream gives pal4.bmp's picture pixel for
        // pixel, and bmpsuite encodes the same picture in both, so pal4.ppm
        // is the right reference for it.
        const std::string name = file.filename().string();
        const fs::path reference = name == "pal4rle.bmp" ? file.parent_path() / "pal4.ppm"
                                                         : fs::path(file).replace_extension(".ppm");
        const Bitmap expected = readPpm(reference);
        const Bitmap actual = readBmpFile(file.string());
        ASSERT_EQ(actual.width(), expected.width());
        ASSERT_EQ(actual.height(), expected.height());
        // The reference widens 5- and 6-bit channels by truncating v*255/max;
        // we round to nearest, which is the closer level and still keeps 0
        // and full intensity exact. Hence one step of slack, for the 16-bit
        // files only; everything else has to be exact.
        const int slack = name.starts_with("rgb16") ? 1 : 0;
        int mismatches = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const Colour a = actual.pixel(x, y);
                const Colour e = expected.pixel(x, y);
                // The top byte of a decoded colour must be clear as well, so leftover alpha or
                // reserved bits count as a mismatch even when the three channels agree.
                const bool close = (a >> 24) == 0 && std::abs(redOf(a) - redOf(e)) <= slack &&
                                   std::abs(greenOf(a) - greenOf(e)) <= slack &&
                                   std::abs(blueOf(a) - blueOf(e)) <= slack;
                // Counts the mismatches in full but prints three at most, so that a shifted
                // picture does not flood the output. The count rises just for pixels that differ,
                // as && stops before it otherwise.
                if (!close && mismatches++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a << " != " << e;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// The ink bits a conversion draws on are the decoded picture's, judged
// white or not, for every file of the corpus and every prefix of a few:
// the same pixels, the same size, the same failure.
TEST(BmpCorpus, InkBitsAreThePictureJudgedWhiteOrNot)
{
    std::vector<Bytes> inputs;
    for (const char* folder : {"good", "bad"})
        for (const auto& file : filesIn(kData / folder, ".bmp"))
            inputs.push_back(readAll(file));
    for (const char* name : {"good/rgb24.bmp", "good/pal8rle.bmp", "good/rgb16-565.bmp", "good/pal1.bmp"}) {
        const Bytes whole = readAll(kData / name);
        // Lengths 0, 97, 194 and so on cut the files in headers, palettes and pixels alike without
        // trying each byte.
        for (std::size_t length = 0; length < whole.size(); length += 97)
            inputs.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(length));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::optional<std::string> expectedError = errorOf([&] { decodeBmp(inputs[i]); });
        // Both decoders must fail with the same text, or both succeed. The comparisons below make
        // sense for success alone, hence the `continue`.
        EXPECT_EQ(errorOf([&] { decodeBmpInk(inputs[i]); }), expectedError);
        if (expectedError)
            continue;
        const Bitmap picture = decodeBmp(inputs[i]);
        const InkBand ink = decodeBmpInk(inputs[i]);
        ASSERT_EQ(ink.width(), picture.width());
        ASSERT_EQ(ink.height(), picture.height());
        int mismatches = 0;
        // Ink bits are packed lowest bit first, a set bit meaning not white. Pixel x = 10 is bit
        // 10 & 7 = 2 of byte 10 >> 3 = 1.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                mismatches += bool((ink.row(y)[x >> 3] >> (x & 7)) & 1) != (picture.pixel(x, y) != kWhite);
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(BmpCorpus, BadFilesFailCleanlyOrLoad)
{
    // What each damaged file does. Files outside the table must be added
    // here, so that a change of behaviour is always a deliberate one.
    const std::map<std::string, std::string> outcome = {
        {"badbitcount.bmp", kInvalidBitmap},
        {"badbitssize.bmp", "loads"},       // biSizeImage is never needed
        {"baddens1.bmp", "loads"},          // resolution does not matter here
        {"baddens2.bmp", "loads"},
        {"badfilesize.bmp", "loads"},       // bfSize is never needed
        {"badheadersize.bmp", kInvalidBitmap},
        // biClrUsed far past 256, but bfOffBits is sane and ends the table.
        {"badpalettesize.bmp", "loads"},
        {"badplanes.bmp", kInvalidBitmap},
        // Runs and deltas past the row ends are clipped.
        {"badrle.bmp", "loads"},
        {"badrle4.bmp", "loads"},
        {"badrle4bis.bmp", "loads"},
        {"badrle4ter.bmp", "loads"},
        {"badrlebis.bmp", "loads"},
        {"badrleter.bmp", "loads"},
        {"badwidth.bmp", kInvalidBitmap},
        {"pal8badindex.bmp", "loads"},      // indices past biClrUsed are black
        {"reallybig.bmp", kOutOfMemory},
        {"rgb16-880.bmp", "loads"},         // an empty blue mask is plain zero blue
        {"rletopdown.bmp", kInvalidBitmap}, // compressed rows are only stored bottom-up
        {"shortfile.bmp", "loads"},         // what is missing is black
    };
    std::set<std::string> seen;
    for (const auto& file : filesIn(kData / "bad", ".bmp")) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        seen.insert(name);
        // Stops here because the lookup with at() below would throw for a name outside the table.
        ASSERT_TRUE(outcome.contains(name)) << "new damaged file; decide what it should do";
        std::optional<Bitmap> bitmap;
        const auto error = errorOf([&] { bitmap = readBmpFile(file.string()); });
        EXPECT_EQ(error.value_or("loads"), outcome.at(name));
        // Damage may cost pixels, but a file that loads must still give a picture with a size.
        if (bitmap) {
            EXPECT_FALSE(bitmap->empty());
        }
    }
    // The loop catches files without a table entry; this catches entries whose file is gone.
    EXPECT_EQ(seen.size(), outcome.size());
}

TEST(BmpCorpus, DamagedPixelsAreBlack)
{
    const Bitmap cut = readBmpFile((kData / "bad" / "shortfile.bmp").string());
    const Bitmap whole = readBmpFile((kData / "good" / "pal1.bmp").string());
    ASSERT_EQ(cut.width(), whole.width());
    ASSERT_EQ(cut.height(), whole.height());
    // The file stops 211 bytes into 16-byte rows stored bottom-up: 13 rows
    // and 3 bytes (24 pixels) of the 14th.
    const int complete = 13;
    for (int y = 0; y < cut.height(); ++y) {
        // Rows arrive bottom first, so the distance from the bottom tells whether a row was stored
        // before the cut.
        const int fromBottom = cut.height() - 1 - y;
        for (int x = 0; x < cut.width(); ++x) {
            // 211 bytes are 13 * 16 = 208 for whole rows and 3 more, at 8 pixels a byte. Pixels
            // outside that part must be black, whatever the whole picture has there.
            const bool present = fromBottom < complete || (fromBottom == complete && x < 24);
            ASSERT_EQ(cut.pixel(x, y), present ? whole.pixel(x, y) : kBlack) << x << "," << y;
        }
    }

    const Bitmap badIndex = readBmpFile((kData / "bad" / "pal8badindex.bmp").string());
    const Bytes raw = readAll(kData / "bad" / "pal8badindex.bmp");
    // Takes the pixel offset from the low two bytes of the field at position 10, which is enough
    // for an offset below 65536.
    const std::size_t pixels = raw[10] | raw[11] << 8;
    int outOfRange = 0;
    // Looks the stored index up in the raw file, in rows of 128 bytes counted from the bottom, to
    // find the pixels whose index is 101 or more. Those lie past the colours the file declares and
    // must be black.
    for (int y = 0; y < badIndex.height(); ++y)
        for (int x = 0; x < badIndex.width(); ++x)
            if (raw[pixels + std::size_t(badIndex.height() - 1 - y) * 128 + std::size_t(x)] >= 101) {
                ++outOfRange;
                ASSERT_EQ(badIndex.pixel(x, y), kBlack);
            }
    // Without such an index in the file the loop would have checked nothing.
    EXPECT_GT(outOfRange, 0);
}

// Every prefix of real files: a clean failure or the declared size, never a
// crash or a read past the buffer (run this under the sanitizers).
TEST(BmpCorpus, EveryPrefixFailsCleanlyOrKeepsTheSize)
{
    // Out of memory is left out on purpose of this set: a cut file declares the same size as the
    // whole one, which decodes, so that message would be wrong here.
    const std::set<std::string> messages = {kStreamReadError, kInvalidBitmap};
    // Cuts inside the headers, masks and palette matter for every file;
    // inside an RLE stream every byte does.
    const std::vector<std::pair<const char*, std::size_t>> files = {
        {"good/pal1.bmp", SIZE_MAX},     {"good/pal8os2.bmp", 1200},  {"good/pal8v5.bmp", 1400},
        {"good/rgb16-565.bmp", 600},     {"good/rgb32bf.bmp", 600},   {"good/pal4rle.bmp", SIZE_MAX},
        {"good/pal8rle.bmp", SIZE_MAX},  {"bad/badrle4ter.bmp", SIZE_MAX},
    };
    for (const auto& [name, upTo] : files) {
        SCOPED_TRACE(name);
        const Bytes bytes = readAll(kData / name);
        const Bitmap whole = decodeBmp(bytes);
        // Begins at 1, since no bytes at all make an empty picture, whose size would not match.
        // SIZE_MAX as the limit is brought down to the file's own length, and the whole file is
        // not repeated.
        for (std::size_t size = 1; size < std::min(bytes.size(), upTo); ++size) {
            std::optional<Bitmap> bitmap;
            const auto error = errorOf([&] { bitmap = decodeBmp(std::span(bytes.data(), size)); });
            if (error) {
                ASSERT_TRUE(messages.contains(*error)) << size << ": " << *error;
            } else {
                ASSERT_EQ(bitmap->width(), whole.width()) << size;
                ASSERT_EQ(bitmap->height(), whole.height()) << size;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Layouts

TEST(BmpLayouts, EveryHeaderAndDepthGivesTheSamePicture)
{
    // After the name come header size, depth, compression, the masks written to the file, the
    // masks the pixels are encoded with, and the row order. The two mask lists differ when the
    // file carries an alpha mask, or masks that its compression does not use.
    const std::vector<Layout> layouts = {
        {"OS/2 core, 1 bpp", 12, 1},
        {"OS/2 core, 4 bpp", 12, 4},
        {"OS/2 core, 8 bpp", 12, 8},
        {"OS/2 core, 24 bpp", 12, 24},
        {"info, 1 bpp", 40, 1},
        {"info, 4 bpp", 40, 4},
        {"info, 8 bpp", 40, 8},
        {"info, 8 bpp top-down", 40, 8, 0, {}, {}, true},
        {"info, 16 bpp 5-5-5", 40, 16},
        {"info, 24 bpp", 40, 24},
        {"info, 24 bpp top-down", 40, 24, 0, {}, {}, true},
        {"info, 32 bpp", 40, 32},
        {"info, 16 bpp 5-6-5 masks", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F}},
        {"info, 16 bpp 4-4-4 alpha masks", 40, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x0F00, 0x00F0, 0x000F}},
        {"info, 32 bpp 10-10-10 masks", 40, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"info, 32 bpp 1-bit masks", 40, 32, 3, {0x4, 0x2, 0x1}, {0x4, 0x2, 0x1}},
        {"v2, 32 bpp RGBX masks", 52, 32, 3, {0xFF, 0xFF00, 0xFF0000}, {0xFF, 0xFF00, 0xFF0000}},
        {"v3, 16 bpp masks top-down", 56, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x7C00, 0x03E0, 0x001F}, true},
        {"OS/2 2.x, 8 bpp", 64, 8},
        {"OS/2 2.x, 24 bpp", 64, 24},
        {"v4, 4 bpp", 108, 4},
        // Masks in the header only count with BI_BITFIELDS.
        {"v4, 32 bpp, stray masks", 108, 32, 0, {0xFF, 0xFF00, 0xFF0000, 0}},
        {"v5, 16 bpp, stray masks", 124, 16, 0, {0xF800, 0x07E0, 0x001F, 0}},
        {"v5, 32 bpp masks", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0xFF0000, 0xFF00, 0xFF}},
        {"v5, 24 bpp top-down", 124, 24, 0, {}, {}, true},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The 1-bit layouts cannot hold the six colours of the other picture.
        const Bitmap& picture = layout.bitCount == 1 ? kTwoColourPicture : kColourPicture;
        EXPECT_EQ(decodeBmp(encodePicture(picture, layout)), picture);
    }
}

TEST(BmpLayouts, NarrowChannelsRoundToNearestLevel)
{
    struct Case {
        const char* name;
        std::uint16_t bitCount;
        std::vector<std::uint32_t> masks;  // BI_BITFIELDS when present
        std::uint32_t pixel;
        Colour expected;
    };
    // The other values, worked out: 32/63 * 255 = 129.5 rounds to 130, 512/1023 * 255 = 127.6 to
    // 128, and 2/1023 * 255 = 0.499 to 0. In 16 bits, 0x8080 is 32896 = 128 * 257, so it becomes
    // exactly 128.
    const std::vector<Case> cases = {
        // 16/31*255 = 131.6, 1/31*255 = 8.2, 3/31*255 = 24.7
        {"5-5-5", 16, {}, 16u << 10 | 1u << 5 | 3u, makeColour(132, 8, 25)},
        {"5-6-5", 16, {0xF800, 0x07E0, 0x001F}, 31u << 11 | 32u << 5 | 0u, makeColour(255, 130, 0)},
        {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 512u << 20 | 1023u << 10 | 2u,
         makeColour(128, 255, 0)},
        // Only the pixel's own 16 bits count, so this red is 5 bits wide.
        {"mask reaching past 16 bits", 16, {0x1F800, 0x07E0, 0x001F}, 0xFFFF, kWhite},
        {"16-bit channel", 32, {0xFFFF0000, 0x0000FF00, 0x000000FF}, 0x80801234u, makeColour(128, 0x12, 0x34)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields f;
        f.bitCount = c.bitCount;
        // Compression 3 announces masks; without it the reader falls back to the fixed channels of
        // the depth.
        f.compression = c.masks.empty() ? 0 : 3;
        f.masks = c.masks;
        // Four bytes serve both depths: one 32-bit pixel, or one 16-bit pixel with two bytes of
        // row padding.
        f.pixels = {std::uint8_t(c.pixel), std::uint8_t(c.pixel >> 8), std::uint8_t(c.pixel >> 16),
                    std::uint8_t(c.pixel >> 24)};
        EXPECT_EQ(decodeBmp(buildBmp(f)).pixel(0, 0), c.expected);
    }
}

// bfOffBits, biClrUsed and where the palette ends.
TEST(BmpLayouts, PixelOffsetAndPalette)
{
    // Index 0 is red, 1 green, 2 blue and 3 yellow in the cases below. None is black, so black in
    // an expected row means that the index or the pixel was not available.
    const std::vector<Colour> colours = {kRed, kGreen, kBlue, kYellow};
    struct Case {
        const char* name;
        BmpFields fields;
        std::vector<Colour> expected;
        bool endAtOffset = false;  // the file stops where the pixels would start
    };
    // One row of 8-bit indices, after `gap` filler bytes.
    auto pal8 = [&](std::vector<std::uint8_t> indices, std::optional<std::uint32_t> offset,
                    std::uint32_t used = 4, std::size_t stored = 4, std::size_t gap = 0) {
        BmpFields f;
        // Taken before the row is padded to four bytes below, so that the padding does not count
        // as pixels.
        f.width = int(indices.size());
        f.bitCount = 8;
        f.coloursUsed = used;
        // `stored` colours are really in the file, while `used` is what the header declares.
        f.palette.assign(colours.begin(), colours.begin() + std::ptrdiff_t(stored));
        f.dataOffset = offset;
        // The filler has the value 238, far past the four colours, so a reader that starts in the
        // gap shows black instead of the expected colours.
        f.pixels.assign(gap, 0xEE);
        indices.resize(4, 0);
        f.pixels.insert(f.pixels.end(), indices.begin(), indices.end());
        return f;
    };
    // 70 bytes with all four colours. A palette of two ends 8 bytes earlier, at 62, which is the
    // offset given in the case that cuts it short.
    constexpr std::uint32_t kPaletteEnd = 14 + 40 + 4 * 4;
    const std::vector<Case> cases = {
        {"pixels right after the palette", pal8({1, 2}, std::nullopt), {kGreen, kBlue}},
        {"gap before the pixels", pal8({1, 2}, kPaletteEnd + 4, 4, 4, 4), {kGreen, kBlue}},
        // The pixels come where they would without a gap.
        {"offset zero", pal8({1, 2}, 0), {kGreen, kBlue}},
        {"offset inside the info header", pal8({1, 2}, 30), {kGreen, kBlue}},
        {"offset past the end", pal8({1, 2}, 0x7FFFFFF0), {kGreen, kBlue}},
        // biClrUsed 0 declares 256 colours; bfOffBits shows only 2 are there.
        {"offset cuts the palette short", pal8({1, 3}, kPaletteEnd - 8, 0, 2), {kGreen, kBlack}},
        {"index past biClrUsed", pal8({1, 3}, std::nullopt, 2, 4), {kGreen, kBlack}},
        {"index past a short palette", pal8({0, 200}, std::nullopt, 2, 2), {kRed, kBlack}},
        {"offset at the end of the file", pal8({1, 2}, kPaletteEnd + 4, 4, 4, 4), {kBlack, kBlack}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = buildBmp(c.fields);
        // Cuts the file at 74 bytes, where the header says the pixels begin, so the size is known
        // but no pixel is.
        if (c.endAtOffset)
            bytes.resize(*c.fields.dataOffset);
        EXPECT_EQ(decodeBmp(bytes), pictureOf(int(c.expected.size()), c.expected));
    }
}

TEST(BmpLayouts, ColourTableOfTrueColourIsSkipped)
{
    BmpFields f;
    f.width = 2;
    f.bitCount = 24;
    f.coloursUsed = 2;
    f.palette = {kRed, kGreen};
    // Two pixels of three bytes, blue first, and two bytes of padding: FF FF FF is white and 00 00
    // FF is red.
    f.pixels = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0, 0};
    EXPECT_EQ(decodeBmp(buildBmp(f)), pictureOf(2, {kWhite, kRed}));
    // Without bfOffBits the table's declared length still places the pixels.
    f.dataOffset = 0;
    // The reader has to work out the start itself: 14 + 40 + 2 * 4 = 62. Taking 54 would read the
    // colour table as pixels.
    EXPECT_EQ(decodeBmp(buildBmp(f)), pictureOf(2, {kWhite, kRed}));
}

// ---------------------------------------------------------------------------
// Truncated and empty input

TEST(BmpCut, EmptyInputIsAnEmptyPicture)
{
    // No bytes at all are not an error, unlike a single byte, which HeadersThatCannotBeUsed
    // expects to fail.
    EXPECT_TRUE(decodeBmp({}).empty());
    TempDir dir;
    writeAll(dir.path() / "empty.bmp", {});
    const Bitmap bitmap = readBmpFile((dir.path() / "empty.bmp").string());
    EXPECT_EQ(bitmap.width(), 0);
    EXPECT_EQ(bitmap.height(), 0);
}

TEST(BmpCut, FileEndingInsidePixelsKeepsTheSizeWithBlackRest)
{
    const Bitmap picture = pictureOf(3, {kWhite, kRed, kGreen, kBlue, kYellow, kWhite, kRed, kWhite, kBlue});
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Bytes bytes = encodePicture(picture, {"", 40, 24, 0, {}, {}, topDown});
        // One 12-byte row, two pixels and a byte of the third pixel.
        bytes.resize(54 + 12 + 6 + 1);
        // Begins black, and the pixels that are complete in the file are copied over it. The third
        // pixel of the second row has one byte of three and must stay black.
        Bitmap expected(3, 3, kBlack);
        // The first stored row is the top or the bottom one, depending on the order. The second is
        // y = 1 both ways, as the picture has three rows.
        const int first = topDown ? 0 : 2;
        for (int x = 0; x < 3; ++x)
            expected.setPixel(x, first, picture.pixel(x, first));
        for (int x = 0; x < 2; ++x)
            expected.setPixel(x, 1, picture.pixel(x, 1));
        EXPECT_EQ(decodeBmp(bytes), expected);
    }
}

// ---------------------------------------------------------------------------
// Failures

TEST(BmpFailures, HeadersThatCannotBeUsed)
{
    BmpFields base;
    base.width = 2;
    base.height = 2;
    base.bitCount = 8;
    base.palette = {kWhite, kBlack};
    base.coloursUsed = 2;
    base.pixels.assign(8, 1);
    const Bytes valid = buildBmp(base);
    // The unchanged file must decode; otherwise the cases derived from it could fail for a reason
    // other than their own change.
    ASSERT_FALSE(decodeBmp(valid).empty());

    // Applies one change to a copy of the valid fields and builds the file anew, so offsets and
    // sizes fit the changed header.
    auto with = [&](auto change) {
        BmpFields f = base;
        change(f);
        return buildBmp(f);
    };
    auto prefix = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    Bytes notBm = valid;
    notBm[1] = 'A';

    // Its masks follow the 40-byte header and end at 54 + 12 = 66, so a file cut to 64 bytes stops
    // inside them.
    BmpFields masked;
    masked.bitCount = 16;
    masked.compression = 3;
    masked.masks = {0xF800, 0x07E0, 0x001F};
    masked.pixels.assign(4, 0);
    // A 12-byte header with the full 256 colours, three bytes each. They run from 26 to 794, and
    // the case that keeps 200 of them ends at 626.
    BmpFields core;
    core.headerSize = 12;
    core.bitCount = 8;
    core.palette.assign(256, kWhite);
    core.pixels.assign(4, 0);

    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // Which message is due depends on where the file breaks off. Fewer than the 14 bytes of the
    // file header, or an end inside masks or palette, is a read error; an end inside the info
    // header, or values that make no sense, is an invalid bitmap. The smallest size refused here
    // is 8193 * 8192 = 67,117,056 pixels, 8192 more than 2^26. The largest products go beyond 32
    // bits, so they also show that the check does not overflow.
    const std::vector<Case> cases = {
        {"one byte", {'B'}, kStreamReadError},
        {"five bytes of text", bytesOf("hello"), kStreamReadError},
        {"thirteen bytes", prefix(valid, 13), kStreamReadError},
        {"file header only", prefix(valid, 14), kInvalidBitmap},
        {"not BM", notBm, kInvalidBitmap},
        {"not BM, fourteen bytes of text", bytesOf("GIF89a........"), kInvalidBitmap},
        {"ends inside the info header", prefix(valid, 14 + 39), kInvalidBitmap},
        {"ends inside a v5 header", prefix(with([](BmpFields& f) { f.headerSize = 124; }), 14 + 100),
         kInvalidBitmap},
        {"unknown header size", with([](BmpFields& f) { f.headerSize = 66; }), kInvalidBitmap},
        {"two planes", with([](BmpFields& f) { f.planes = 2; }), kInvalidBitmap},
        {"2 bpp", with([](BmpFields& f) { f.bitCount = 2; }), kInvalidBitmap},
        {"0 bpp", with([](BmpFields& f) { f.bitCount = 0; }), kInvalidBitmap},
        {"RLE8 at 4 bpp", with([](BmpFields& f) { f.bitCount = 4; f.compression = 1; }), kInvalidBitmap},
        {"RLE4 at 8 bpp", with([](BmpFields& f) { f.compression = 2; }), kInvalidBitmap},
        {"bit fields at 24 bpp", with([](BmpFields& f) { f.bitCount = 24; f.compression = 3; }), kInvalidBitmap},
        {"bit fields at 8 bpp", with([](BmpFields& f) { f.compression = 3; }), kInvalidBitmap},
        {"OS/2 2.x Huffman", with([](BmpFields& f) { f.headerSize = 64; f.bitCount = 1; f.compression = 3; }),
         kInvalidBitmap},
        {"JPEG inside", with([](BmpFields& f) { f.compression = 4; }), kInvalidBitmap},
        {"width 0", with([](BmpFields& f) { f.width = 0; }), kInvalidBitmap},
        {"negative width", with([](BmpFields& f) { f.width = -2; }), kInvalidBitmap},
        {"height 0", with([](BmpFields& f) { f.height = 0; }), kInvalidBitmap},
        {"OS/2 core width 0", buildBmp([&] { BmpFields f = core; f.width = 0; return f; }()), kInvalidBitmap},
        {"top-down RLE", with([](BmpFields& f) { f.compression = 1; f.height = -2; }), kInvalidBitmap},
        {"ends inside the colour masks", prefix(buildBmp(masked), 14 + 40 + 10), kStreamReadError},
        {"ends inside the palette", prefix(valid, 14 + 40 + 6), kStreamReadError},
        {"ends inside an OS/2 palette", prefix(buildBmp(core), 14 + 12 + 3 * 200), kStreamReadError},
        // Stream read error would also fit, but the size is checked first.
        {"too many pixels", with([](BmpFields& f) { f.width = 8193; f.height = 8192; }), kOutOfMemory},
        {"too many pixels, headers only", prefix(with([](BmpFields& f) { f.width = 1 << 26; f.height = -2; }), 54),
         kOutOfMemory},
        {"width times height beyond 64 bits of int", with([](BmpFields& f) { f.width = INT_MAX; f.height = INT_MIN; }),
         kOutOfMemory},
        {"OS/2 core at 65535 squared", buildBmp([&] { BmpFields f = core; f.width = f.height = 0xFFFF; return f; }()),
         kOutOfMemory},
    };
    for (const Case& c : cases) {
        // "decoded" matches none of the messages, so a file that unexpectedly loads fails the
        // comparison with a readable text.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeError(c.bytes).value_or("decoded"), c.message);
    }
}

TEST(BmpFailures, FilesThatCannotBeOpened)
{
    TempDir dir;
    // The message must name the absolute path even when the caller passed a relative one.
    const fs::path cwd = fs::current_path();
    const fs::path fifo = dir.path() / "fifo.bmp";
    // A FIFO without a writer makes a plain blocking open for reading wait. The case therefore
    // also shows that the reader does not hang on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"charart-no-such-dir/missing.bmp",
         "Cannot open file \"" + cwd.string() + "/charart-no-such-dir/missing.bmp\". No such file or directory."},
        {dir.path().string(), "Cannot open file \"" + dir.path().string() + "\". Is a directory."},
        // Nothing writes to it, so it has no bytes to give, now or later.
        {fifo.string(), "Cannot open file \"" + fifo.string() + "\". No such device or address."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorOf([&] { readBmpFile(c.path); }), c.message);
    }
}

TEST(BmpFailures, UnreadableFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without permission";
    TempDir dir;
    const fs::path locked = dir.path() / "locked.bmp";
    writeAll(locked, buildBmp({}));
    // Taking away all permissions, the owner's too, makes the open fail before any content
    // matters.
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(errorOf([&] { readBmpFile(locked.string()); }),
              "Cannot open file \"" + locked.string() + "\". Permission denied.");
}

// ---------------------------------------------------------------------------
// RLE

TEST(BmpRle, StreamsPlayOntoABlackPicture)
{
    struct Case {
        const char* name;
        std::uint16_t bitCount;
        Bytes stream;
        std::vector<std::string> rows;  // top to bottom; palette index in hex, '.' black
    };
    // In the first case, 4 1 draws four pixels of index 1 and 0 0 ends the row. Then 0 3 announces
    // three literal indices, 2 3 4, with EE as padding to an even length, and 1 5 completes the
    // row. 2 6 and 2 7 fill the third, and 0 1 ends the picture. The stream begins with the bottom
    // row, so the expected rows read in reverse. In the delta case, 0 2 2 1 moves two to the right
    // and one row up, from x = 1 to x = 3.
    const std::vector<Case> cases = {
        {"runs, absolute with padding, end of line",
         8,
         {4, 1, 0, 0, 0, 3, 2, 3, 4, 0xEE, 1, 5, 0, 0, 2, 6, 2, 7, 0, 1},
         {"6677", "2345", "1111"}},
        // Skipped pixels are not in the stream, like those of a cut file.
        {"delta skips", 8, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, {"....", "...2", "1..."}},
        {"early end of line", 8, {2, 3, 0, 0, 1, 4, 0, 1}, {"....", "4...", "33.."}},
        {"early end of picture, rest ignored", 8, {1, 1, 0, 1, 4, 2}, {"....", "....", "1..."}},
        {"stream without end", 8, {4, 5}, {"....", "....", "5555"}},
        // A run never wraps to the next row.
        {"run past the row end", 8, {9, 1, 0, 0, 1, 2, 0, 1}, {"....", "2...", "1111"}},
        {"absolute past the row end", 8, {0, 6, 1, 2, 3, 4, 5, 6, 2, 7, 0, 0, 1, 8}, {"....", "8...", "1234"}},
        {"delta past the row end", 8, {0, 2, 200, 0, 1, 3, 0, 0, 1, 4}, {"....", "4...", "...."}},
        {"delta past the last row", 8, {0, 2, 0, 5, 1, 1, 0, 0}, {"....", "....", "...."}},
        {"runs past the last row", 8, {0, 0, 0, 0, 0, 0, 4, 9, 0, 0, 4, 9}, {"....", "....", "...."}},
        {"absolute cut by the end of the file", 8, {0, 5, 1, 2}, {"....", "....", "12.."}},
        {"delta cut by the end of the file", 8, {1, 1, 0, 2, 1}, {"....", "....", "1..."}},
        {"RLE4 runs alternate nibbles", 4,
         {3, 0x12, 1, 0x30, 0, 0, 0, 4, 0x45, 0x67, 0, 0, 0, 3, 0x89, 0xA0, 0, 1},
         {"89A.", "4567", "1213"}},
        {"RLE4 odd absolute is padded", 4,
         {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 0, 2, 0xBC},
         {"....", "BC..", "1234"}},
        {"RLE4 absolute cut inside a byte pair", 4, {0, 6, 0x12}, {"....", "....", "12.."}},
    };
    std::vector<Colour> palette;
    // The red channel runs from 15 to 255 in steps of 16, so all entries differ and none is black.
    // A pixel drawn with index 0 can thus be told from one that was skipped.
    for (int i = 0; i < 16; ++i)
        palette.push_back(makeColour(std::uint8_t(16 * i + 15), std::uint8_t(100 + i), 200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields f;
        f.width = 4;
        f.height = 3;
        f.bitCount = c.bitCount;
        f.compression = c.bitCount == 8 ? 1 : 2;
        f.palette = palette;
        f.pixels = c.stream;
        Bitmap expected(4, 3, kBlack);
        // Each character is one hexadecimal palette index; dots leave the black of the expected
        // picture.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                if (c.rows[y][x] != '.')
                    expected.setPixel(x, y, palette[std::stoi(std::string(1, c.rows[y][x]), nullptr, 16)]);
        EXPECT_EQ(decodeBmp(buildBmp(f)), expected);
    }
}

// ---------------------------------------------------------------------------
// Reading files

TEST(BmpFile, ReadsTheSameAsTheBytes)
{
    Bitmap big(300, 100);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, (x + y) % 3 ? kWhite : kBlue);
    // The picture takes 54 + 100 * 900 = 90,054 bytes, and the 200,000 after it must not change
    // the result.
    Bytes trailing = encodePicture(big, {"", 40, 24});
    trailing.resize(trailing.size() + 200000, 0x55);

    // One row of two pixels needs 8 bytes with its padding. The offset points at the last 8 of the
    // 150,000, so the reader must get past all the others.
    BmpFields farPixels;
    farPixels.width = 2;
    farPixels.pixels.assign(150000, 0x77);
    farPixels.dataOffset = 54 + 150000 - 8;

    // Runs of a single pixel make the stream long: 4000 * 2 + 2 bytes a row, 320,080 in all.
    // Compressed data has no length that follows from the picture's size, so the reader has to
    // take in the file far enough.
    BmpFields longRle;
    longRle.width = 4000;
    longRle.height = 40;
    longRle.bitCount = 8;
    longRle.compression = 1;
    longRle.palette = {kRed, kGreen};
    for (int r = 0; r < 40; ++r) {
        for (int x = 0; x < 4000; ++x)
            longRle.pixels.insert(longRle.pixels.end(), {1, std::uint8_t((x + r) % 2)});
        longRle.pixels.insert(longRle.pixels.end(), {0, 0});
    }

    TempDir dir;
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"longer than the first block, with trailing bytes", trailing},
        {"pixels far past the headers", buildBmp(farPixels)},
        {"long RLE stream", buildBmp(longRle)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const fs::path path = dir.path() / "picture.bmp";
        writeAll(path, bytes);
        const Bitmap fromFile = readBmpFile(path.string());
        // Two empty pictures would compare equal below, so that is ruled out first.
        EXPECT_FALSE(fromFile.empty());
        EXPECT_EQ(fromFile, decodeBmp(bytes));
    }
}

// A pipe hands the bytes over in pieces of its buffer's size at most, and a
// writer may be slower than the reader; the picture is the same.
TEST(BmpFile, PipesReadTheSameAsFiles)
{
    Bitmap picture(300, 100);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x * y) % 7 ? kWhite : kGreen);
    // More than a pipe holds, so the writer is still there when the reader
    // starts, and no trailing bytes, so the reader takes all it writes.
    const Bytes bytes = encodePicture(picture, {"", 40, 24});
    // 64 KiB is the usual capacity of a Linux pipe; the file has 90,054 bytes.
    ASSERT_GT(bytes.size(), std::size_t(64 * 1024));

    // Writes everything into `fd`, slowly at first, then closes it.
    const auto feed = [&bytes](int fd) {
        return std::thread([fd, &bytes] {
            std::size_t done = 0;
            // The pieces end at 10 bytes, at 1010 and at the file's end. The first stops inside
            // the 14-byte file header, so the reader has to put even that together from more than
            // one read.
            for (const std::size_t piece : {std::size_t(10), std::size_t(1000), bytes.size()}) {
                const std::size_t end = std::min(piece + done, bytes.size());
                while (done < end) {
                    const ssize_t wrote = ::write(fd, bytes.data() + done, end - done);
                    if (wrote <= 0)
                        break;
                    done += std::size_t(wrote);
                }
                // The pause gives the reader time to drain the pipe and meet an empty one that is
                // not yet at its end.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(fd);
        });
    };

    TempDir dir;
    {
        SCOPED_TRACE("pipe through /proc/self/fd");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        // Has to run beside the reader: the bytes do not fit in the pipe, so writing them first in
        // this thread would block.
        std::thread writer = feed(ends[1]);
        const Bitmap read = readBmpFile("/proc/self/fd/" + std::to_string(ends[0]));
        // ends[0] stays open until the writer is done, so a reading end exists throughout and the
        // writer cannot be killed by SIGPIPE.
        writer.join();
        ::close(ends[0]);
        EXPECT_EQ(read, picture);
    }
    {
        SCOPED_TRACE("FIFO with a writer");
        const fs::path fifo = dir.path() / "fifo.bmp";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Read-write never waits for the other end, and makes a writer
        // before the reader comes.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The feeder's descriptor counts as a writer, so end of file can reach the reader once the
        // feeder has closed it.
        std::thread writer = feed(fd);
        const Bitmap read = readBmpFile(fifo.string());
        writer.join();
        EXPECT_EQ(read, picture);
    }
}

TEST(BmpFile, AbsolutePath)
{
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(absolutePath("/tmp/a.bmp"), "/tmp/a.bmp");
    EXPECT_EQ(absolutePath("a.bmp"), cwd + "/a.bmp");
    // Only joined, never tidied.
    EXPECT_EQ(absolutePath("./x/../y.bmp"), cwd + "/./x/../y.bmp");
    // A path that already begins with a slash comes back unchanged, doubled slashes included.
    EXPECT_EQ(absolutePath("//srv//a.bmp"), "//srv//a.bmp");
}

}  // namespace
}  // namespace charart
