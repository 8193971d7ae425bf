#include "charart/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "charart/bmp_reader.h"
#include "charart/error.h"
#include "charart/input_file.h"
#include "pictures/bmp_ink.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_scaling.h"
#include "pictures/picture_source.h"

#include <stdlib.h>
#include <unistd.h>

namespace charart {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kData = CHARART_TEST_DATA;

Bytes readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A binary PPM as Pillow writes it: "P6\n<width> <height>\n255\n" and the
// pixels.
Bitmap readPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxValue, 255);
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char rgb[3];
            in.read(rgb, 3);
            bitmap.setPixel(x, y, makeColour(std::uint8_t(rgb[0]), std::uint8_t(rgb[1]), std::uint8_t(rgb[2])));
        }
    EXPECT_TRUE(in) << path;
    return bitmap;
}

struct Failure {
    Error::Kind kind;
    std::string message;
};

template <typename Action>
std::optional<Failure> failureOf(Action&& action)
{
    try {
        action();
    } catch (const Error& error) {
        return Failure{error.kind(), error.what()};
    }
    return std::nullopt;
}

int differingPixels(const Bitmap& a, const Bitmap& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// Every lossless format holds the drawing pixel for pixel, as Pillow reads
// it; an animation gives its first frame, an interlaced GIF its rows in
// place.
TEST(PictureFile, EveryLosslessFormatGivesTheIndependentReading)
{
    const Bitmap expected = readPpm(kData / "good" / "picture.ppm");
    ASSERT_EQ(expected.width(), 48);
    for (const char* name : {"picture.bmp", "picture.png", "picture.gif", "picture-interlaced.gif", "picture.webp",
                             "animated.gif", "animated.webp"}) {
        SCOPED_TRACE(name);
        const Bitmap picture = readPictureFile((kData / "good" / name).string());
        ASSERT_EQ(picture.width(), expected.width());
        ASSERT_EQ(picture.height(), expected.height());
        EXPECT_EQ(differingPixels(picture, expected), 0);
    }
}

// The fixtures hold four bands of six columns, alpha 0, 100, 160 and 255,
// each black above light blue; GIF's one transparent colour covers the
// first two.
TEST(PictureFile, LessThanHalfOpaqueIsPaperAndTheRestKeepsItsColour)
{
    const Colour lightBlue = makeColour(120, 200, 255);
    for (const char* name : {"transparent.png", "transparent.gif", "transparent.webp"}) {
        SCOPED_TRACE(name);
        const Bitmap picture = readPictureFile((kData / "good" / name).string());
        ASSERT_EQ(picture.width(), 24);
        ASSERT_EQ(picture.height(), 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(picture.pixel(x, y), x < 12 ? kWhite : y < 4 ? kBlack : lightBlue) << x << "," << y;
    }
}

// What each damaged file does. Files outside the table must be added
// here, so that a change of behaviour is always a deliberate one.
TEST(PictureFile, DamagedFilesFailInTheirFormatsWords)
{
    const auto invalid = [](const std::string& file, const std::string& format, const std::string& why) {
        return Failure{Error::Kind::Input, "\"" + (kData / "bad" / file).string() + "\" is not a valid " + format +
                                               " picture: " + why};
    };
    const std::map<std::string, std::optional<Failure>> outcome = {
        {"gif-no-image.gif", invalid("gif-no-image.gif", "GIF", "it has no frame")},
        {"gif-truncated-lzw.gif", invalid("gif-truncated-lzw.gif", "GIF", "it is cut short")},
        // A JPEG cut inside its scan shows what it holds, the rest grey.
        {"jpeg-cut-in-scan.jpg", std::nullopt},
        // 110 scans, each an end-of-block run over 8192 × 8192: refused at
        // the 101st, where 10,000 took a minute.
        {"jpeg-progressive-scan-flood.jpg",
         invalid("jpeg-progressive-scan-flood.jpg", "JPEG", "it has more than 100 progressive scans")},
        {"jpeg-truncated-header.jpg", invalid("jpeg-truncated-header.jpg", "JPEG", "it ends before its frame header")},
        {"png-bad-crc.png", invalid("png-bad-crc.png", "PNG", "its data is damaged")},
        {"png-too-many-pixels.png",
         Failure{Error::Kind::Resource, "\"" + (kData / "bad" / "png-too-many-pixels.png").string() +
                                            "\", a 20000×20000 picture, is larger than the 64-megapixel limit"}},
        // The window says "System Error.  Code: 12." for it, as it always has.
        {"png-declares-100000-square.png",
         Failure{Error::Kind::Resource, "\"" + (kData / "bad" / "png-declares-100000-square.png").string() +
                                            "\", a 100000×100000 picture, is larger than the 64-megapixel limit"}},
        {"png-truncated-idat.png", invalid("png-truncated-idat.png", "PNG", "it is cut short")},
        {"webp-bad-riff-size.webp", invalid("webp-bad-riff-size.webp", "WebP", "its data is damaged")},
        {"webp-truncated.webp", invalid("webp-truncated.webp", "WebP", "it is cut short")},
        // A one-pixel frame on an 8192 × 8192 canvas: the picture alone, no
        // animation canvases (HostileInput bounds its memory).
        {"webp-animation-huge-canvas.webp", std::nullopt},
        // Followed by a stream without end, each is refused early
        // (picture_streams.py); as files they end soon.
        {"png-signature-then-zeros.png", invalid("png-signature-then-zeros.png", "PNG", "its data is damaged")},
        {"png-1x1-then-endless-chunk.png", invalid("png-1x1-then-endless-chunk.png", "PNG", "it is cut short")},
        {"png-1x1-then-padding.png", std::nullopt},
        {"gif-endless-comment.gif", invalid("gif-endless-comment.gif", "GIF", "it is cut short")},
        {"jpeg-start-then-zeros.jpg", invalid("jpeg-start-then-zeros.jpg", "JPEG", "it ends before its frame header")},
        {"webp-riff-then-zeros.webp", invalid("webp-riff-then-zeros.webp", "WebP", "its data is damaged")},
        {"webp-1x1-riff-claims-4-gib.webp", invalid("webp-1x1-riff-claims-4-gib.webp", "WebP", "it is cut short")},
        {"jpeg-bogus-table-index.jpg", invalid("jpeg-bogus-table-index.jpg", "JPEG", "its data is damaged")},
        // 256 MiB decoded, which the window holds once (test_window_screen).
        {"png-8192-square-held-twice-by-the-window.png", std::nullopt},
    };
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(kData / "bad")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".bmp")
            continue;  // test_bmp_reader's
        if (entry.path().extension() == ".txt" || entry.path().extension() == ".args")
            continue;  // texts and options, test_hostile_input's
        SCOPED_TRACE(name);
        seen.insert(name);
        ASSERT_TRUE(outcome.contains(name)) << "new damaged file; decide what it should do";
        std::optional<Bitmap> picture;
        const std::optional<Failure> failure = failureOf([&] { picture = readPictureFile(entry.path().string()); });
        const std::optional<Failure>& expected = outcome.at(name);
        ASSERT_EQ(failure.has_value(), expected.has_value()) << (failure ? failure->message : "loads");
        if (failure) {
            EXPECT_EQ(failure->kind, expected->kind);
            EXPECT_EQ(failure->message, expected->message);
        } else {
            EXPECT_FALSE(picture->empty());
        }
    }
    EXPECT_EQ(seen.size(), outcome.size());
}

// Every prefix of each format: a clean failure or the whole size, never a
// crash or a read past the buffer (run this under the sanitizers). Cut
// inside its signature, a file is no longer told from a bitmap, and fails
// as one.
TEST(PictureFile, EveryPrefixFailsCleanlyOrKeepsTheSize)
{
    for (const char* name : {"picture.png", "picture.jpg", "picture-interlaced.gif", "animated.gif",
                             "transparent.webp", "animated.webp"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = readAll(kData / "good" / name);
        for (std::size_t size = 1; size < bytes.size(); ++size) {
            std::optional<Bitmap> picture;
            const auto failure = failureOf([&] { picture = decodePicture(std::span(bytes.data(), size), name); });
            if (failure) {
                ASSERT_EQ(failure->kind, Error::Kind::Input) << size;
                ASSERT_TRUE(failure->message.starts_with("\"" + std::string(name) + "\" is not a "))
                    << size << ": " << failure->message;
            } else {
                ASSERT_FALSE(picture->empty()) << size;
            }
        }
    }
}

// The format is the content's: a PNG under a bitmap's name is a PNG, a
// bitmap under a PNG's name a bitmap, and content that is neither fails
// as a bitmap always has.
TEST(PictureFile, FormatIsToldByContentNotName)
{
    const Bytes png = readAll(kData / "good" / "picture.png");
    const Bytes bmp = readAll(kData / "good" / "picture.bmp");
    EXPECT_EQ(decodePicture(png, "picture.bmp"), decodePicture(bmp, "picture.png"));
    const std::string_view words = "not a picture at all";
    const Bytes text(words.begin(), words.end());
    EXPECT_EQ(failureOf([&] { decodePicture(text, "x.png"); })->message,
              "\"x.png\" is not a picture charart can read (PNG, JPEG, GIF, WebP or BMP)");
    EXPECT_TRUE(decodePicture({}, "empty.png").empty());
    // A signature followed by anything else is a broken file of that
    // format, never a bitmap.
    Bytes broken = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    broken.insert(broken.end(), bmp.begin(), bmp.end());
    const auto failure = failureOf([&] { decodePicture(broken, "x.bmp"); });
    EXPECT_TRUE(failure->message.starts_with("\"x.bmp\" is not a valid PNG")) << failure->message;
}

// A pixel whose luma (299 R + 587 G + 114 B thousandths) is below the
// percent of white's is ink and keeps its colour; the rest is white.
TEST(PictureFile, ThresholdKeepsDarkerPixelsAndWhitensTheRest)
{
    const Bitmap picture = readPictureFile((kData / "good" / "picture.png").string());
    for (const int percent : {0, 30, 50, 75, 100}) {
        SCOPED_TRACE(percent);
        const PictureOptions options{.width = 0, .threshold = percent};
        const Bitmap judged = readPictureFile((kData / "good" / "picture.png").string(), options);
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const Colour c = picture.pixel(x, y);
                const bool darker = 299 * redOf(c) + 587 * greenOf(c) + 114 * blueOf(c) < percent * 2550;
                ASSERT_EQ(judged.pixel(x, y), darker ? c : kWhite) << x << "," << y;
                ink += darker;
            }
        if (percent == 0) {
            EXPECT_EQ(ink, 0);
        }
        if (percent == 100) {
            EXPECT_EQ(judged, picture);  // the drawing has no near-white
        }
    }
}

// Scaling keeps the aspect ratio, rounds the height, fills the edges with
// the picture's own colours, and shrinks a picture any number of times
// smaller.
TEST(PictureFile, ScalingKeepsTheAspectRatioAndTheColours)
{
    const Bitmap picture = readPictureFile((kData / "good" / "picture.png").string());
    struct Case {
        long long width;
        int height;
    };
    for (const Case c : {Case{24, 20}, Case{10, 8}, Case{1, 1}, Case{96, 80}, Case{48, 40}, Case{7, 6}}) {
        SCOPED_TRACE(c.width);
        const PictureOptions options{.width = c.width, .threshold = {}};
        const Bitmap scaled = decodePicture(readAll(kData / "good" / "picture.png"), "picture.png", options);
        EXPECT_EQ(scaled.width(), c.width);
        EXPECT_EQ(scaled.height(), c.height);
        if (c.width == 48) {
            EXPECT_EQ(scaled, picture);
        }
    }
    // A plain picture stays plain to its edges, whichever way it is
    // scaled, and however far.
    const Colour red = makeColour(200, 30, 30);
    const Bitmap plain(2000, 20, red);
    for (const long long width : {1LL, 3LL, 50LL, 1999LL, 2100LL}) {
        SCOPED_TRACE(width);
        const Bitmap scaled = scalePicture(plain, width, "plain");
        EXPECT_EQ(scaled.width(), width);
        EXPECT_EQ(scaled, Bitmap(int(width), scaled.height(), red));
    }
}

// The largest difference of any channel of any pixel.
int largestDifference(const Bitmap& a, const Bitmap& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift < 24; shift += 8)
                largest = std::max(largest, std::abs(int(a.pixel(x, y) >> shift & 0xFF) -
                                                     int(b.pixel(x, y) >> shift & 0xFF)));
    return largest;
}

// A 16-bit sample is the colour its top byte names, whatever the file
// says of gamma (these say nothing), as browsers and Pillow read it.
TEST(PictureFile, SixteenBitSamplesKeepTheirTopByte)
{
    const Bitmap grey = readPictureFile((kData / "good" / "png-16-bit-grey-without-gamma.png").string());
    EXPECT_EQ(grey, Bitmap(4, 3, makeColour(0x80, 0x80, 0x80)));
    const Bitmap colour = readPictureFile((kData / "good" / "png-16-bit-rgba-without-gamma.png").string());
    EXPECT_EQ(colour, Bitmap(4, 3, makeColour(0x80, 0x40, 0xC0)));
}

// Each Exif orientation, as Pillow's exif_transpose() applies it, gives
// the upright picture back: in PNG (eXIf) all eight, in JPEG (APP1) and
// WebP (EXIF) a quarter turn.
TEST(PictureFile, ExifOrientationTurnsThePictureUpright)
{
    const Bitmap upright = readPpm(kData / "good" / "upright.ppm");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string name = "exif-orientation-" + std::to_string(orientation) + ".png";
        EXPECT_EQ(readPictureFile((kData / "good" / name).string()), upright);
    }
    EXPECT_EQ(readPictureFile((kData / "good" / "webp-exif-orientation-6.webp").string()), upright);
    // A PNG may carry its eXIf after the pixels too.
    const Bytes before = readAll(kData / "good" / "exif-orientation-6.png");
    Bytes exif;
    Bytes after(before.begin(), before.begin() + 8);
    std::size_t iend = 0;
    for (std::size_t at = 8; at + 12 <= before.size();) {
        const std::size_t length = std::size_t(before[at]) << 24 | std::size_t(before[at + 1]) << 16 |
                                   std::size_t(before[at + 2]) << 8 | before[at + 3];
        const auto chunk = before.begin() + std::ptrdiff_t(at);
        const auto end = chunk + std::ptrdiff_t(length + 12);
        const std::string type(chunk + 4, chunk + 8);
        if (type == "eXIf")
            exif.assign(chunk, end);
        else if (type == "IEND")
            iend = after.size();
        after.insert(after.end(), type == "eXIf" ? end : chunk, end);
        at += length + 12;
    }
    ASSERT_FALSE(exif.empty());
    after.insert(after.begin() + std::ptrdiff_t(iend), exif.begin(), exif.end());
    EXPECT_EQ(decodePicture(after, "exif-after-the-pixels.png"), upright);
    const Bitmap jpeg = readPictureFile((kData / "good" / "jpeg-exif-orientation-6.jpg").string());
    ASSERT_EQ(jpeg.width(), upright.width());
    ASSERT_EQ(jpeg.height(), upright.height());
    EXPECT_LE(largestDifference(jpeg, upright), 48);  // JPEG's ringing at the colours' edges
    EXPECT_LE(largestDifference(readPictureFile((kData / "good" / "jpeg-exif-orientation-6.jpg").string(),
                                                PictureOptions{.width = 4, .threshold = {}}),
                                scalePicture(upright, 4, "upright")),
              24);
    // Scaled to a width, a turned picture keeps the turned proportions.
    for (const char* name : {"exif-orientation-6.png", "jpeg-exif-orientation-6.jpg"}) {
        const Bitmap scaled = readPictureFile((kData / "good" / name).string(), {.width = 8, .threshold = {}});
        EXPECT_EQ(scaled.width(), 8) << name;
        EXPECT_EQ(scaled.height(), 4) << name;
    }
}

// CMYK and YCCK JPEGs read as Pillow reads them, Adobe's inverted inks
// included; one without Adobe's marker holds its inks as they stand.
TEST(PictureFile, CmykJpegsBecomeTheirColours)
{
    for (const char* name : {"jpeg-cmyk-adobe", "jpeg-ycck-adobe", "jpeg-cmyk-without-adobe"}) {
        SCOPED_TRACE(name);
        const Bitmap expected = readPpm(kData / "good" / (std::string(name) + ".ppm"));
        const Bitmap picture = readPictureFile((kData / "good" / (std::string(name) + ".jpg")).string());
        ASSERT_EQ(picture.width(), expected.width());
        ASSERT_EQ(picture.height(), expected.height());
        EXPECT_LE(largestDifference(picture, expected), 3);
    }
}

// A JPEG scaled to a width is decoded at the smallest DCT scale still as
// wide: the art's pixels stay close to those of a full decode, scaled.
TEST(PictureFile, ScaledJpegDecodingStaysCloseToTheFullSize)
{
    const Bytes jpeg = readAll(kData / "good" / "picture.jpg");
    const Bitmap full = decodePicture(jpeg, "picture.jpg");
    for (const long long width : {5LL, 6LL, 12LL, 20LL, 24LL}) {
        SCOPED_TRACE(width);
        DecodeTarget target{.width = width};
        PictureSource source(jpeg, "picture.jpg");
        const Bitmap reduced = decodeJpeg(source, target);
        EXPECT_GE(reduced.width(), width);
        EXPECT_LT(reduced.width(), full.width());
        EXPECT_EQ(target.fullWidth, full.width());
        const Bitmap scaled = decodePicture(jpeg, "picture.jpg", {.width = width, .threshold = {}});
        const Bitmap expected = scalePicture(full, width, "picture.jpg");
        ASSERT_EQ(scaled.height(), expected.height());
        EXPECT_LE(largestDifference(scaled, expected), 40);
    }
}

// A file cut short by another program between the size it had when opened
// and the read fails in words; it is read, never mapped, so nothing can
// fault on pages it lost.
TEST(PictureFile, AFileCutShortWhileReadFailsNamingIt)
{
    char folder[] = "/tmp/charart-picture-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path path = fs::path(folder) / "cut.png";
    fs::copy_file(kData / "good" / "picture.png", path);
    const Bytes whole = readAll(path);
    {
        InputFile file(path.string());
        ASSERT_EQ(file.sizeHint(), whole.size());
        EXPECT_TRUE(std::ranges::equal(readFileBytes(file, path.string(), [](auto) { return std::uint64_t(1) << 30; }).bytes(), whole));
    }
    InputFile file(path.string());
    fs::resize_file(path, whole.size() / 2);
    const auto failure = failureOf([&] { readFileBytes(file, path.string(), [](auto) { return std::uint64_t(1) << 30; }); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Error::Kind::Input);
    EXPECT_EQ(failure->message, "\"" + path.string() + "\" was cut short while it was read");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace charart
