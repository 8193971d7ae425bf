#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "charart/bitmap.h"
#include "art/canvas.h"
#include "art_support.h"
#include "charart/art.h"
#include "charart/error.h"
#include "charart/formats.h"
#include "text/grid.h"
#include "charart/bmp_reader.h"
#include "charart/image_writer.h"
#include "charart/output_file.h"
#include "charart/picture_file.h"
#include "text/units.h"

using namespace charart;
using namespace charart::test;

namespace {

// Each row as a string of '#' (foreground) and '.' (background).
std::vector<std::string> art(const ConversionInputs& base, Bitmap& surface, const DrawingOptions& options = {})
{
    ConversionInputs inputs = base;
    inputs.foreground = "#";
    inputs.background = ".";
    Collect sink;
    drawAndSample(inputs, surface, sink, options);
    return sink.rows;
}

ConversionInputs withText(std::string text, int sizeChoice = 0)
{
    ConversionInputs inputs;
    inputs.text = std::move(text);
    inputs.sizeChoice = sizeChoice;
    return inputs;
}

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (std::size_t pos = 0, start = 0; pos < text.size(); start = pos) {
        nextCodePoint(text, pos);
        out.emplace_back(text.substr(start, pos - start));
    }
    return out;
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string cell(const std::vector<std::string>& rows, int index, int pitch)
{
    std::string joined;
    for (int y = index * pitch; y < (index + 1) * pitch; ++y)
        joined += rows[std::size_t(y)];
    return joined;
}

}  // namespace

TEST(Conversion, DefaultTextGivesSeventyTwoRowsOfEighteenPieces)
{
    const ConversionInputs inputs;
    Bitmap surface(64, 640);
    Collect sink;
    drawAndSample(inputs, surface, sink);
    ASSERT_EQ(sink.rows.size(), 72u);
    for (const auto& row : sink.rows)
        EXPECT_EQ(row.size(), 18u * 3);  // "■" and U+3000 are three bytes each in UTF-8

    const auto rows = art(inputs, surface);
    std::set<std::string> cells;
    for (int i = 0; i < 4; ++i) {
        const std::string c = cell(rows, i, 18);
        EXPECT_NE(c.find('#'), std::string::npos) << "cell " << i << " has no ink";
        EXPECT_NE(c.find('.'), std::string::npos) << "cell " << i << " is solid";
        cells.insert(c);
    }
    EXPECT_EQ(cells.size(), 4u);
}

TEST(Conversion, StreamingOnBlankMatchesDrawingEverythingFirst)
{
    struct Case {
        std::string text;
        int size;
        int ppi;
        GridOptions grid;
        int font = 0;
    };
    const GridOptions lines{.splitLines = true};
    const GridOptions bands{.splitLines = true, .horizontal = true};
    const GridOptions wrapped{.splitLines = true, .horizontal = true, .width = 3 * 22};
    const GridOptions blocks{.splitLines = true, .width = 2 * 18};
    // At 300 ppi each glyph overflows far into the cells below it and to its
    // right, so the streamed bands must carry that overflow until a later
    // box paints it.
    const Case cases[] = {{"墨韵书坊", 0, 96, {}},
                          {"Hi, 墨水 abc!", 1, 96, {}},
                          {"永和九年岁在癸丑", 3, 96, {}},
                          {"山水风月墨韵", 0, 300, {}},
                          {"g_Ty墨", 2, 240, {}},
                          {"", 0, 96, {}},
                          {"春眠不觉晓\n处处闻啼鸟\n夜来风雨声", 0, 300, lines},
                          {"春眠不觉晓\r\n\r\nWW墨Ty\r", 1, 240, bands},
                          {"春眠不觉晓处处闻\n啼鸟", 1, 300, wrapped},
                          {"一二三\n四\n\n五六\n七", 0, 300, blocks},
                          {"\n\n", 0, 96, lines},
                          // Letters under stacks of accents, taller than
                          // three cells in a face that stacks them.
                          {"a" + repeated("\u0301", 30), 0, 96, {}, 4},
                          {"a" + repeated("\u0301", 5) + "\u0201" + repeated("\u0301", 13) + "RESOLUTIO", 2, 163, {}, 4},
                          {"a" + repeated("\u0301", 30) + "b\u0301\u0301", 1, 300, bands, 4}};
    const auto dir = std::filesystem::temp_directory_path() / ("charart-streaming-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        ConversionInputs inputs = withText(c.text, c.size);
        inputs.fontChoice = c.font;
        inputs.foreground = "#";
        inputs.background = ".";
        DrawingOptions options;
        options.ppi = c.ppi;
        options.grid = c.grid;
        Bitmap surface = blankSurfaceFor(inputs, options);
        Collect whole;
        drawAndSample(inputs, surface, whole, options);
        Collect streamed;
        convertOnBlank(inputs, streamed, options);
        EXPECT_EQ(streamed.rows, whole.rows) << c.text << " at " << c.ppi << " ppi";

        // Drawn whole as ink bits to be saved: the same picture and rows.
        if (surface.empty())
            continue;
        const std::string saved = (dir / "saved.bmp").string();
        Collect bits;
        {
            OutputFile image(saved);
            Collector sink(inputs, bits);
            charart::convert(planOf(inputs, options), sink, {.image = &image});
            image.commit();
        }
        EXPECT_EQ(bits.rows, whole.rows) << c.text << " at " << c.ppi << " ppi";
        EXPECT_EQ(readBmpFile(saved), surface) << c.text << " at " << c.ppi << " ppi";
    }
    std::filesystem::remove_all(dir);
}

// Writes of every size around the output's buffer, small ones gathered and
// large ones passed straight through, reach the file whole and in order.
TEST(OutputFile, WritesOfEverySizeArriveInOrder)
{
    char folder[] = "/tmp/charart-output-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/art.txt";
    constexpr std::size_t buffer = OutputFile::kBufferSize;
    const std::size_t sizes[] = {1, 3, buffer - 5, 4, 1, buffer, 2, buffer + 1, 3 * buffer + 7, 0, buffer - 1, 1, 9};
    std::string expected;
    {
        OutputFile out(path);
        char next = 'a';
        for (const std::size_t size : sizes) {
            const std::string bytes(size, next);
            next = next == 'z' ? 'a' : char(next + 1);
            out.write(bytes);
            expected += bytes;
        }
        out.commit();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    std::filesystem::remove_all(folder);
}

TEST(Grid, EachCellHoldsItsUnitAsDrawnAloneInTheColumn)
{
    struct Case {
        std::string text;
        GridOptions grid;
        int size;
        // The expected grid, a row of cells per string; '.' is a blank cell.
        std::vector<std::string> cells;
    };
    const bool H = true;
    const bool V = false;
    const Case cases[] = {
        // Columns right to left, the first line rightmost; a final line break makes no line.
        {"春眠不觉晓\n处处闻啼鸟\n", {true, V, 0}, 0, {"处春", "处眠", "闻不", "啼觉", "鸟晓"}},
        // CR LF, an empty line and a lone CR; shorter lines padded below.
        {"春眠\r\n\r夜来风", {true, V, 0}, 0, {"夜.春", "来.眠", "风.."}},
        {"你好世界", {true, H, 0}, 0, {"你好世界"}},
        {"春眠不\n夜\r\n\r\n", {true, H, 0}, 3, {"春眠不", "夜.."}},
        {"春\n\n眠", {true, H, 0}, 0, {"春", ".", "眠"}},
        {"\n春", {true, H, 0}, 0, {".", "春"}},
        // Wrapping: 18 columns a cell at size A, 40 at size D.
        {"春眠不觉晓", {true, H, 36}, 0, {"春眠", "不觉", "晓."}},
        {"春眠不觉晓", {true, H, 37}, 0, {"春眠", "不觉", "晓."}},
        {"春眠不觉晓", {true, H, 35}, 0, {"春", "眠", "不", "觉", "晓"}},
        {"春眠\n不觉晓", {true, H, 5}, 3, {"春", "眠", "不", "觉", "晓"}},
        {"春眠\n不觉晓\n处", {true, H, 80}, 3, {"春眠", "不觉", "晓.", "处."}},
        // Blocks of columns, each as tall as the longest line; the last
        // block's columns start at the right.
        {"一二\n三四\n五", {true, V, 36}, 0, {"三一", "四二", ".五", ".."}},
        {"一二\n三", {true, V, 35}, 0, {"一", "二", "三", "."}},
        {"一二\n三", {true, V, 1}, 3, {"一", "二", "三", "."}},
    };
    for (const Case& c : cases) {
        const int pitch = sizeEntry(c.size).cellPitch;
        ConversionInputs inputs = withText(c.text, c.size);
        inputs.foreground = "#";
        inputs.background = ".";
        DrawingOptions options;
        options.grid = c.grid;
        Collect grid;
        convertOnBlank(inputs, grid, options);

        const std::size_t columns = characters(c.cells[0]).size();
        ASSERT_EQ(grid.rows.size(), c.cells.size() * std::size_t(pitch)) << c.text;
        for (const auto& row : grid.rows)
            ASSERT_EQ(row.size(), columns * std::size_t(pitch)) << c.text;
        for (std::size_t r = 0; r < c.cells.size(); ++r) {
            const std::vector<std::string> units = characters(c.cells[r]);
            ASSERT_EQ(units.size(), columns) << c.text;
            for (std::size_t col = 0; col < columns; ++col) {
                std::vector<std::string> alone(std::size_t(pitch), std::string(std::size_t(pitch), '.'));
                if (units[col] != ".") {
                    ConversionInputs single = withText(units[col], c.size);
                    single.foreground = "#";
                    single.background = ".";
                    Collect drawn;
                    convertOnBlank(single, drawn);
                    alone = drawn.rows;
                }
                for (int y = 0; y < pitch; ++y)
                    EXPECT_EQ(grid.rows[r * std::size_t(pitch) + std::size_t(y)].substr(col * std::size_t(pitch),
                                                                                          std::size_t(pitch)),
                              alone[std::size_t(y)])
                        << c.text << ": cell " << col << "," << r << " row " << y;
            }
        }
    }
}

TEST(Grid, BudgetCountsTheWiderFillStringInDisplayColumns)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    constexpr ArtFormat text = ArtFormat::Text;
    EXPECT_EQ(pieceColumns(text, "#", "."), 1);
    EXPECT_EQ(pieceColumns(text, "■", "\u3000"), 2);  // ■ is narrow, the ideographic space wide
    EXPECT_EQ(pieceColumns(text, "", "ab"), 2);
    EXPECT_EQ(pieceColumns(text, "", ""), 0);
    EXPECT_EQ(pieceColumns(text, "e\u0301", "\x01"), 1);  // a combining mark takes no column, a control one
    EXPECT_EQ(pieceColumns(ArtFormat::Ansi, "■", "\u3000"), 2);

    // Pieces of no width never pass a budget.
    const GridLayout none("春眠不觉晓", {.splitLines = true, .horizontal = true, .width = 1, .pieceColumns = 0}, 18);
    EXPECT_EQ(none.columns(), 5);
    EXPECT_EQ(none.rows(), 1);
    std::setlocale(LC_CTYPE, "C");
}

TEST(Conversion, RowsBelowTheSurfaceAreForeground)
{
    // 17 units at pitch 40 on the 64 x 640 work area: the 17th lies wholly below.
    Bitmap surface(64, 640);
    auto rows = art(withText("一二三四五六七八九十上下左右天地人", 3), surface);
    ASSERT_EQ(rows.size(), 680u);
    for (std::size_t y = 640; y < 680; ++y)
        EXPECT_EQ(rows[y], std::string(40, '#')) << y;
    EXPECT_NE(rows[639], std::string(40, '#'));

    // At pitch 18 the 36th unit crosses the bottom edge (rows 630 to 647).
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "口";
    Bitmap again(64, 640);
    rows = art(withText(text, 0), again);
    ASSERT_EQ(rows.size(), 720u);
    for (std::size_t y = 640; y < 720; ++y)
        EXPECT_EQ(rows[y], std::string(18, '#')) << y;
    EXPECT_NE(cell(rows, 34, 18).find('.'), std::string::npos);
}

TEST(Conversion, SurfaceColoursShowOutsideTheTextBoxes)
{
    // On black, the white box of each unit shows as background where no
    // glyph is, and everything outside the boxes stays ink.
    Bitmap black(64, 640, kBlack);
    const auto rows = art(withText("一一", 3), black);
    ASSERT_EQ(rows.size(), 80u);
    const std::string inBox = rows[2];
    EXPECT_NE(inBox.find('.'), std::string::npos);
    EXPECT_EQ(inBox.back(), '#') << "a 37-pixel em leaves the 40-pixel cell's last columns outside the box";

    // A surface narrower than the strip adds ink columns to every row.
    Bitmap narrow(10, 640);
    for (const auto& row : art(withText("一"), narrow))
        EXPECT_EQ(row.substr(10), std::string(8, '#'));

    // An empty picture has no pixels at all: everything reads as outside.
    Bitmap empty;
    for (const auto& row : art(withText("墨"), empty))
        EXPECT_EQ(row, std::string(18, '#'));
}

TEST(Conversion, FillStringsAndInkColour)
{
    ConversionInputs inputs = withText("墨");
    Bitmap surface(64, 640);

    inputs.foreground = "";
    inputs.background = "<>";
    Collect noInk;
    drawAndSample(inputs, surface, noInk);
    ASSERT_EQ(noInk.rows.size(), 18u);
    // Ink pixels add nothing, so rows through the glyph are shorter.
    std::size_t shortest = 36;
    for (const auto& row : noInk.rows) {
        EXPECT_EQ(row.size() % 2, 0u);
        for (std::size_t i = 0; i < row.size(); i += 2)
            EXPECT_EQ(row.substr(i, 2), "<>");
        shortest = std::min(shortest, row.size());
    }
    EXPECT_LT(shortest, 36u);

    inputs.background = "";
    Collect nothing;
    surface = Bitmap(64, 640);
    drawAndSample(inputs, surface, nothing);
    EXPECT_EQ(nothing.rows, std::vector<std::string>(18, ""));

    // White ink is invisible to the white test.
    surface = Bitmap(64, 640);
    DrawingOptions whiteInk;
    whiteInk.ink = kWhite;
    for (const auto& row : art(withText("墨"), surface, whiteInk))
        EXPECT_EQ(row, std::string(18, '.'));
}

TEST(Conversion, NoUnitsNoRows)
{
    Bitmap surface(64, 640);
    EXPECT_TRUE(art(withText(""), surface).empty());
    Collect sink;
    convertOnBlank(withText(""), sink);
    EXPECT_TRUE(sink.rows.empty());
}

// A character no installed face has is named once; blanks, line breaks and
// what a face has are not. From a font file, only that file's face counts
// for what it has, the faces of its family name filling in the rest.
TEST(Conversion, MissingCharactersAreWhatNoFaceHas)
{
    ConversionInputs inputs;
    inputs.text = "墨\U0010FFFD韵 \r\n\t\U0010FFFD书\U0010FFFC";
    EXPECT_EQ(missingCharacters(planOf(inputs)), "\U0010FFFD\U0010FFFC");
    inputs.text = "墨韵书坊 ok";
    EXPECT_EQ(missingCharacters(planOf(inputs)), "");
    DrawingOptions fromFile;
    fromFile.fontFile = FontFile{"/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf", 0};
    inputs.text = "楷\U0010FFFD";
    EXPECT_EQ(missingCharacters(planOf(inputs, fromFile)), "\U0010FFFD");
}

TEST(Conversion, LoadsTheBackgroundAndKeepsThePictureOnFailure)
{
    const auto dir = std::filesystem::temp_directory_path() / "charart-conversion-test";
    std::filesystem::create_directories(dir);
    const std::string back = (dir / "back.bmp").string();
    writeImage(Bitmap(64, 640), back);

    Bitmap picture(3, 3, kBlack);
    Collect sink;
    convert(withText("墨韵"), back, picture, sink);
    EXPECT_EQ(picture.width(), 64);
    EXPECT_EQ(picture.height(), 640);
    EXPECT_EQ(sink.rows.size(), 36u);

    const Bitmap before = picture;
    Collect none;
    try {
        convert(withText("墨韵"), (dir / "missing.bmp").string(), picture, none);
        FAIL() << "no error for a missing file";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "\"" + (dir / "missing.bmp").string() + "\": cannot open: No such file or directory");
    }
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(picture, before);
    std::filesystem::remove_all(dir);
}

// A pixel cell replaces the size choice's cell; one out of range is a
// usage error, not a huge or empty drawing.
TEST(Conversion, PixelCellsSetThePitchAndTheCharacterHeight)
{
    DrawingOptions options;
    options.cellPixels = 15;
    const ArtPlan plan = planOf(withText("墨韵", 3), options);
    EXPECT_EQ(plan.pitch(), 15);
    EXPECT_EQ(plan.points(), 13);
    EXPECT_EQ(plan.artSize().rows, 30);
    EXPECT_EQ(plan.artSize().pieces, 15);
    for (const int pitch : {11, -1, kLargestPixelCell + 1}) {
        options.cellPixels = pitch;
        try {
            planOf(withText("墨"), options);
            ADD_FAILURE() << pitch;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Kind::Usage);
        }
    }
}

// Text that runs past the window's back.bmp is drawn whole: the picture
// grows with white paper to the grid, so the art is what the blank
// surface gives, not solid ink past the picture's edge. A picture that
// already holds the grid keeps its size.
TEST(Conversion, TheWindowsPictureGrowsWithPaperToHoldTheWholeText)
{
    const auto dir = std::filesystem::temp_directory_path() / ("charart-back-grows-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string back = (dir / "back.bmp").string();
    writeImage(Bitmap(64, 640), back);
    struct Case {
        std::string text;
        int sizeChoice;
        int height;  // of the picture drawn on
    };
    const Case cases[] = {
        {"墨韵书坊", 0, 640},
        {"墨韵书坊墨韵书坊墨韵书坊墨韵书坊墨韵书坊", 3, 800},  // 20 cells of 40 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConversionInputs inputs = withText(c.text, c.sizeChoice);
        Bitmap picture;
        Collect onPicture;
        convert(inputs, back, picture, onPicture);
        Collect onBlank;
        convertOnBlank(inputs, onBlank);
        EXPECT_EQ(picture.width(), 64);
        EXPECT_EQ(picture.height(), c.height);
        EXPECT_EQ(onPicture.rows, onBlank.rows);
    }
    std::filesystem::remove_all(dir);
}

// The window's back.bmp is read by its content: a PNG saved under that
// name draws as the same picture in BMP does.
TEST(Conversion, TheWindowsBackgroundMayBeAPngUnderItsName)
{
    const auto dir = std::filesystem::temp_directory_path() / ("charart-back-png-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path good = std::filesystem::path(CHARART_TEST_DATA) / "good";
    std::filesystem::copy_file(good / "picture.png", dir / "back.bmp");
    ConversionInputs inputs = withText("墨");
    inputs.foreground = "#";
    inputs.background = ".";
    Bitmap fromPng;
    Collect png;
    convert(inputs, (dir / "back.bmp").string(), fromPng, png);
    Bitmap fromBmp;
    Collect bmp;
    convert(inputs, (good / "picture.bmp").string(), fromBmp, bmp);
    EXPECT_EQ(fromPng, fromBmp);
    EXPECT_EQ(png.rows, bmp.rows);
    EXPECT_EQ(png.rows.size(), 18u);
    std::filesystem::remove_all(dir);
}

// The rows of a picture held as ink bits are those of the picture held in
// colour, for pictures narrower, shorter and darker than the grid.
TEST(Conversion, InkBitsOfABitmapGiveTheRowsOfItsColours)
{
    const auto dir = std::filesystem::temp_directory_path() / ("charart-ink-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    Bitmap pattern(50, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            if ((x * 7 + y * 3) % 5 == 0)
                pattern.setPixel(x, y, makeColour(255, 255, std::uint8_t(x)));
    struct Case {
        const char* name;
        Bitmap picture;
        GridOptions grid;
        int size = 0;
        const char* text = "墨韵 Ty\n书坊g";
    };
    // At size D a column of cells is 40 pixels, five whole bytes of bits,
    // and a picture at least as wide gives its rows as they stand.
    const Case cases[] = {
        {"white", Bitmap(64, 640), {}},
        {"white, one column of whole bytes", Bitmap(64, 100), {}, 3, "墨韵Ty书"},
        {"pattern, one column of whole bytes", pattern, {}, 3, "墨g"},
        {"black", Bitmap(64, 640, kBlack), {}},
        {"narrow", Bitmap(10, 640), {}},
        {"short, laid as bands", Bitmap(300, 20), {.splitLines = true, .horizontal = true}},
        {"pattern, as columns", pattern, {.splitLines = true}},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / (std::string(c.name) + ".bmp")).string();
        writeImage(c.picture, path);
        ConversionInputs inputs = withText(c.text, c.size);
        inputs.foreground = "#";
        inputs.background = ".";
        DrawingOptions options;
        options.grid = c.grid;
        // The picture as it stands, as -b draws on it: the window's path
        // would grow it with paper.
        Bitmap picture = readPictureFile(path);
        Collect colours;
        drawAndSample(inputs, picture, colours, options);
        Collect bits;
        convertOnBmp(inputs, path, bits, options);
        EXPECT_EQ(bits.rows, colours.rows) << c.name;
    }
    std::filesystem::remove_all(dir);
}

// A picture a front end decoded itself (the page, through the browser)
// draws as the same picture read from its file, and serves the next
// conversion as it was given; its alpha settles as a decoded file's does.
TEST(Conversion, ADecodedPictureDrawsAsItsFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("charart-given-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto given = std::make_shared<Bitmap>(50, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            if ((x * 7 + y * 3) % 5 == 0)
                given->setPixel(x, y, makeColour(200, 30, std::uint8_t(x)));
    const std::string path = (dir / "given.bmp").string();
    writeImage(*given, path);
    const Bitmap before = *given;
    for (const GridOptions grid : {GridOptions{}, GridOptions{.splitLines = true, .horizontal = true}}) {
        ConversionInputs inputs = withText("墨韵 Ty\n书坊g", 3);
        inputs.foreground = "#";
        inputs.background = ".";
        DrawingOptions options;
        options.grid = grid;
        Collect fromFile;
        convertOnBmp(inputs, path, fromFile, options);
        options.picture.bitmap = given;
        Collect fromBitmap;
        convertOnBlank(inputs, fromBitmap, options);
        EXPECT_EQ(fromBitmap.rows, fromFile.rows);
        EXPECT_EQ(*given, before);
    }

    const std::uint8_t pixels[][4] = {{10, 20, 30, 127}, {10, 20, 30, 128}, {255, 255, 255, 0}, {1, 2, 3, 255}};
    const Colour settled[] = {kWhite, makeColour(10, 20, 30), kWhite, makeColour(1, 2, 3)};
    for (std::size_t i = 0; i < std::size(pixels); ++i)
        EXPECT_EQ(settledPixel(pixels[i]), settled[i]) << i;
    std::filesystem::remove_all(dir);
}

// The tone options treat a decoded picture as they treat its file: fitted
// to the width, cut, dithered, outlined and inverted alike.
TEST(Conversion, ADecodedPictureTakesTheToneOptionsAsItsFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("charart-given-tone-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Shading with grain, as a photograph has: no 16 colours cover it.
    auto given = std::make_shared<Bitmap>(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const int grain = (x * 37 + y * 91) % 23;
            given->setPixel(x, y, makeColour(std::uint8_t(x * 2 + grain), std::uint8_t(y * 2 + grain),
                                             std::uint8_t(150 + grain)));
        }
    const std::string path = (dir / "given.bmp").string();
    writeImage(*given, path);
    struct Case {
        bool fit;
        std::optional<int> threshold;
        std::optional<ToneMethod> tone;
        bool invert;
    };
    const Case cases[] = {
        {true, std::nullopt, std::nullopt, false},
        {true, 60, std::nullopt, false},
        {true, std::nullopt, ToneMethod::Atkinson, true},
        {true, std::nullopt, ToneMethod::Outline, false},
        {false, std::nullopt, ToneMethod::Ordered, false},
        {false, std::nullopt, ToneMethod::Cut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        const ConversionInputs inputs = withText("墨");
        DrawingOptions options;
        options.grid = {.splitLines = true, .horizontal = true, .width = 40, .pieceColumns = 1};
        options.picture.fit = c.fit;
        options.picture.threshold = c.threshold;
        options.picture.tone = c.tone;
        options.picture.invert = c.invert;
        Collect fromFile;
        convertOnBmp(inputs, path, fromFile, options);
        options.picture.bitmap = given;
        Collect fromBitmap;
        convertOnBlank(inputs, fromBitmap, options);
        EXPECT_EQ(fromBitmap.rows, fromFile.rows);
        if (c.fit) {
            EXPECT_EQ(fromBitmap.rows.size(), 30u);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(Canvas, ReadsOutsideAreInvalidAndFaceNamesKeepThirtyOneBytes)
{
    Bitmap surface(4, 4);
    Faces faces(testFonts().cache(), "宋体", std::nullopt, 28, 96);
    Canvas canvas(surface, faces);
    EXPECT_EQ(canvas.pixel(0, 0), kWhite);
    EXPECT_EQ(canvas.pixel(-1, 0), kInvalidColour);
    EXPECT_EQ(canvas.pixel(4, 0), kInvalidColour);
    EXPECT_EQ(canvas.pixel(0, 4), kInvalidColour);

    // 36 bytes in GBK keep 30: one more character would make 32.
    EXPECT_EQ(Faces(testFonts().cache(), "方正魏碑简体方正魏碑简体方正魏碑简体", std::nullopt, 12, 96).faceName(),
              "方正魏碑简体方正魏碑简体方正魏");
    EXPECT_EQ(Faces(testFonts().cache(), std::string(40, 'x'), std::nullopt, 12, 96).faceName(), std::string(31, 'x'));

    // Drawing far outside the surface changes nothing and does not fail.
    const Bitmap before = surface;
    canvas.textOut(-1000, 5000, "墨");
    canvas.textOut(0, -1000, "墨");
    EXPECT_EQ(surface, before);
}
