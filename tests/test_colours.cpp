#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "charart/colours.h"
#include "charart/error.h"

namespace charart {
namespace {

TEST(Colours, NamesAndHexDigitsGiveTheirColours)
{
    const struct {
        const char* text;
        std::optional<Colour> colour;
    } cases[] = {
        {"red", makeColour(255, 0, 0)},
        {"RebeccaPurple", makeColour(0x66, 0x33, 0x99)},
        {"grey", makeColour(128, 128, 128)},
        {"yellowgreen", makeColour(0x9a, 0xcd, 0x32)},
        {"aliceblue", makeColour(0xf0, 0xf8, 0xff)},
        {"#0A0b0C", makeColour(10, 11, 12)},
        {"#f80", makeColour(0xff, 0x88, 0x00)},
        {"", std::nullopt},
        {"reds", std::nullopt},
        {"#ff00", std::nullopt},
        {"#gg0000", std::nullopt},
        {"#", std::nullopt},
        {"red ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colourNamed(c.text), c.colour);
    }
    for (const std::string_view name : colourNames())
        EXPECT_TRUE(colourNamed(name)) << name;
    EXPECT_EQ(colourNames().size(), 148u);
    EXPECT_EQ(hexColour(makeColour(0xab, 0x01, 0xff)), "#ab01ff");
}

TEST(Colours, InkIsAColourAGradientRainbowOrThePicture)
{
    EXPECT_EQ(inkColoursNamed("navy", "--ink").stops, std::vector<Colour>{makeColour(0, 0, 128)});
    EXPECT_EQ(inkColoursNamed("red,#00f,white", "--ink").stops,
              (std::vector<Colour>{makeColour(255, 0, 0), makeColour(0, 0, 255), kWhite}));
    EXPECT_EQ(inkColoursNamed("rainbow", "--ink").stops.size(), 7u);
    EXPECT_TRUE(inkColoursNamed("picture", "--ink").fromPicture);
    for (const char* bad : {"", ",", "red,", ",red", "red,,blue", "rainbow,red", "picture,red"}) {
        SCOPED_TRACE(bad);
        try {
            inkColoursNamed(bad, "--ink");
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Kind::Usage);
            EXPECT_NE(std::string(error.what()).find("--ink"), std::string::npos);
        }
    }
}

// Keywords take any case, as colour names do; a refused value is quoted
// whole, and the choices offered are the ones there are.
TEST(Colours, KeywordsIgnoreCaseAndRefusalsQuoteTheWholeValue)
{
    EXPECT_EQ(inkColoursNamed("Rainbow", "--ink").stops.size(), 7u);
    EXPECT_TRUE(inkColoursNamed("PICTURE", "--ink").fromPicture);
    EXPECT_TRUE(inkColoursNamed("Glyph", "--ink").fromGlyphs);
    EXPECT_EQ(inkColoursNamed("NAVY,Red", "--ink").stops, (std::vector<Colour>{makeColour(0, 0, 128), makeColour(255, 0, 0)}));
    EXPECT_EQ(gradientNamed("Vertical", "--gradient"), GradientDirection::Vertical);
    EXPECT_EQ(gradientNamed("DIAGONAL", "--gradient"), GradientDirection::Diagonal);
    const struct {
        const char* value;
        bool pictureHeld;
        std::string message;
    } cases[] = {
        {"rgb(1,2,3)", true,
         "invalid --ink colour 'rgb(1,2,3)': use a CSS colour name or #rrggbb, a comma-separated list of them, "
         "rainbow, picture or glyph"},
        {"red,,blue", true,
         "invalid --ink colour 'red,,blue': use a CSS colour name or #rrggbb, a comma-separated list of them, "
         "rainbow, picture or glyph"},
        {"reed", false,
         "invalid --ink colour 'reed': use a CSS colour name or #rrggbb, a comma-separated list of them, "
         "rainbow or glyph"},
        {"Picture", false,
         "invalid --ink colour 'Picture': there is no picture to take the colours of (charart-cli -b FILE --ink "
         "picture has one); use a CSS colour name or #rrggbb, a comma-separated list of them, "
         "rainbow or glyph"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        try {
            inkColoursNamed(c.value, "--ink", c.pictureHeld);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(Colours, ThePalettesNearestSkipsTheThemedSixteen)
{
    const struct {
        Colour colour;
        int index;
    } cases[] = {
        {makeColour(255, 0, 0), 196},   {makeColour(0, 0, 0), 16},        {kWhite, 231},
        {makeColour(128, 128, 128), 244}, {makeColour(9, 9, 9), 232},     {makeColour(95, 135, 175), 67},
        {makeColour(250, 130, 10), 208},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestPaletteIndex(c.colour), c.index) << std::hex << c.colour;
}

}  // namespace
}  // namespace charart
