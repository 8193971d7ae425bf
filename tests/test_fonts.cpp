#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "conversion.h"
#include "font.h"
#include "font_library.h"
#include "settings.h"
#include "text_encoding.h"
#include "text_units.h"

using namespace charart;
namespace fs = std::filesystem;

namespace {

// Every character GB2312 encodes: the symbol rows and both levels of
// ideographs.
const std::vector<char32_t>& gb2312Characters()
{
    static const std::vector<char32_t> characters = [] {
        std::vector<char32_t> out;
        const TextEncoding gb2312("GB2312");
        for (int row = 0xA1; row <= 0xF7; ++row)
            for (int cell = 0xA1; cell <= 0xFE; ++cell) {
                const char bytes[] = {char(row), char(cell)};
                std::string utf8;
                try {
                    utf8 = gb2312.toUtf8(std::string_view(bytes, 2));
                } catch (const std::exception&) {
                    continue;  // an unassigned position
                }
                std::size_t pos = 0;
                out.push_back(nextCodePoint(utf8, pos));
            }
        return out;
    }();
    return characters;
}

std::vector<char32_t> codePoints(std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(nextCodePoint(text, pos));
    return out;
}

constexpr std::string_view kSample = "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子你出道也时";

struct Collect : RowSink {
    std::string all;
    void row(std::string_view r) override
    {
        all += r;
        all += '\n';
    }
};

}  // namespace

TEST(FontChoices, EveryGb2312CharacterIsDrawnByAFaceThatHasIt)
{
    FontLibrary& fonts = FontLibrary::shared();
    for (const FontEntry& entry : kFontTable) {
        Font& font = *fonts.font(entry.faceName, characterHeight(12, kDefaultPpi));
        std::vector<char32_t> missing;
        for (char32_t c : gb2312Characters()) {
            if (c == U'\u3000')
                continue;  // the ideographic space rightly draws nothing
            const FcCharSet* charset = font.faceFor(c).charset;
            if (!font.glyph(c).hasInk() || !charset || !FcCharSetHasChar(charset, c))
                missing.push_back(c);
        }
        EXPECT_TRUE(missing.empty()) << entry.itemText << ": " << missing.size()
                                     << " characters drawn blank or as a missing-glyph box, the first U+"
                                     << std::hex << std::uppercase << (missing.empty() ? 0 : unsigned(missing[0]));
    }
}

TEST(FontChoices, EightChoicesDrawEightDifferentFaces)
{
    std::set<std::string> faces;
    std::set<std::string> arts;
    for (int choice = 0; choice < int(kFontTable.size()); ++choice) {
        const FaceSource& primary = FontLibrary::shared().resolve(kFontTable[std::size_t(choice)].faceName).front();
        faces.insert(primary.file + ":" + std::to_string(primary.index));

        ConversionInputs inputs;
        inputs.text = "墨韵书坊天地人和";
        inputs.fontChoice = choice;
        inputs.foreground.assign(1, '#');
        inputs.background.assign(1, '.');
        Collect sink;
        convertOnBlank(inputs, sink);
        arts.insert(sink.all);
    }
    EXPECT_EQ(faces.size(), kFontTable.size());
    EXPECT_EQ(arts.size(), kFontTable.size());
}

TEST(FontChoices, GlyphsSitInsideTheirCells)
{
    // A glyph reaching past its cell loses that part under the next unit's
    // box, or shows in the cell above.
    for (const FontEntry& font : kFontTable)
        for (const SizeEntry& size : kSizeTable) {
            Font& f = *FontLibrary::shared().font(font.faceName, characterHeight(size.points, kDefaultPpi));
            for (char32_t c : codePoints(kSample)) {
                const Glyph& g = f.glyph(c);
                const int first = f.ascent() - g.top;
                EXPECT_GE(first, 0) << font.itemText << " " << size.itemText << " U+" << std::hex << unsigned(c);
                EXPECT_LE(first + g.rows, size.cellPitch)
                    << font.itemText << " " << size.itemText << " U+" << std::hex << unsigned(c);
            }
        }
}

TEST(FontChoices, SongFaceDrawsFromItsBitmapStrikeAtTwelvePoints)
{
    Font& small = *FontLibrary::shared().font("宋体", characterHeight(12, kDefaultPpi));
    EXPECT_TRUE(small.primaryUsesBitmapStrike()) << small.primary().family;
    EXPECT_TRUE(small.glyph(U'墨').fromStrike);

    // Its strikes stop at 16 pixels: 20 points is drawn from outlines.
    Font& large = *FontLibrary::shared().font("宋体", characterHeight(20, kDefaultPpi));
    EXPECT_FALSE(large.primaryUsesBitmapStrike());
    EXPECT_FALSE(large.glyph(U'墨').fromStrike);
    EXPECT_TRUE(large.glyph(U'墨').hasInk());
}

TEST(FontLibrary, AFaceInstalledUnderTheExactNameWins)
{
    // Any face file, seen by fontconfig under the name 仿宋, must be chosen
    // for 仿宋 ahead of the program's own stand-ins.
    const fs::path dir = fs::temp_directory_path() / ("charart-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string program = findFontConfiguration();
    ASSERT_FALSE(program.empty());
    const std::string stranger = FontLibrary::shared().resolve("方正大黑简体").front().file;
    const fs::path renamed = dir / ("renamed" + fs::path(stranger).extension().string());
    fs::create_symlink(stranger, renamed);
    const fs::path config = dir / "test.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                          << "  <include>" << program << "</include>\n"
                          << "  <match target=\"scan\">\n"
                          << "    <test name=\"file\"><string>" << renamed.string() << "</string></test>\n"
                          << "    <edit name=\"family\" mode=\"assign_replace\"><string>仿宋</string></edit>\n"
                          << "  </match>\n</fontconfig>\n";
    {
        FontLibrary library(config.string());
        ASSERT_TRUE(FcConfigAppFontAddFile(library.config(),
                                           reinterpret_cast<const FcChar8*>(renamed.c_str())));
        EXPECT_EQ(library.resolve("仿宋").front().file, renamed.string());
        EXPECT_NE(library.resolve("楷体").front().file, renamed.string());
    }
    fs::remove_all(dir);
}
