#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bitmap.h"
#include "canvas.h"
#include "conversion.h"
#include "conversion_error.h"
#include "image_writer.h"

using namespace charart;

namespace {

struct Collect : RowSink {
    std::vector<std::string> rows;
    void row(std::string_view r) override { rows.emplace_back(r); }
};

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
    };
    // At 300 ppi each glyph overflows far into the cells below it, so the
    // streamed bands must carry that overflow until a later box paints it.
    const Case cases[] = {{"墨韵书坊", 0, 96},   {"Hi, 墨水 abc!", 1, 96}, {"永和九年岁在癸丑", 3, 96},
                          {"山水风月墨韵", 0, 300}, {"g_Ty墨", 2, 240},      {"", 0, 96}};
    for (const Case& c : cases) {
        ConversionInputs inputs = withText(c.text, c.size);
        DrawingOptions options;
        options.ppi = c.ppi;
        Bitmap surface = blankSurfaceFor(inputs);
        Collect whole;
        drawAndSample(inputs, surface, whole, options);
        Collect streamed;
        convertOnBlank(inputs, streamed, options);
        EXPECT_EQ(streamed.rows, whole.rows) << c.text << " at " << c.ppi << " ppi";
    }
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
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + (dir / "missing.bmp").string() + "\". No such file or directory");
    }
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(picture, before);
    std::filesystem::remove_all(dir);
}

TEST(Canvas, ReadsOutsideAreInvalidAndFaceNamesKeepThirtyOneBytes)
{
    Bitmap surface(4, 4);
    Canvas canvas(surface);
    EXPECT_EQ(canvas.pixel(0, 0), kWhite);
    EXPECT_EQ(canvas.pixel(-1, 0), kInvalidColour);
    EXPECT_EQ(canvas.pixel(4, 0), kInvalidColour);
    EXPECT_EQ(canvas.pixel(0, 4), kInvalidColour);

    canvas.setFontName("方正魏碑简体方正魏碑简体方正魏碑简体");  // 36 bytes in GBK
    EXPECT_EQ(canvas.fontName(), "方正魏碑简体方正魏碑简体方正魏");  // 30 bytes: one more would be 32
    canvas.setFontName(std::string(40, 'x'));
    EXPECT_EQ(canvas.fontName(), std::string(31, 'x'));

    // Drawing far outside the surface changes nothing and does not fail.
    const Bitmap before = surface;
    canvas.setFontName("宋体");
    canvas.setFontSize(28, 96);
    canvas.textOut(-1000, 5000, "墨");
    canvas.textOut(0, -1000, "墨");
    EXPECT_EQ(surface, before);
}
