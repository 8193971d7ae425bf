#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// A temporary folder, removed with everything in it.
struct TemporaryFolder {
    fs::path path;
    explicit TemporaryFolder(const std::string& what)
        : path(fs::temp_directory_path() / ("charart-" + what + "-" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TemporaryFolder() { fs::remove_all(path); }
};

// $XDG_CACHE_HOME, where records of resolved names go, set for a while.
struct CacheHome {
    std::string saved;
    bool wasSet;
    explicit CacheHome(const fs::path& folder)
    {
        const char* old = std::getenv("XDG_CACHE_HOME");
        wasSet = old != nullptr;
        saved = old ? old : "";
        setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~CacheHome()
    {
        if (wasSet)
            setenv("XDG_CACHE_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
};

// Every face a name resolves to, with all that is known of it.
std::vector<std::string> facesOf(FontLibrary& library, std::string_view name)
{
    std::vector<std::string> out;
    for (const FaceSource& face : library.resolve(name)) {
        std::ostringstream described;
        described << face.file << ':' << face.index << ' ' << face.family;
        if (face.characters)
            for (std::size_t i = 0; i < face.characters->pageNumbers().size(); ++i) {
                described << ' ' << face.characters->pageNumbers()[i];
                for (std::uint32_t word : face.characters->bits()[i])
                    described << '.' << word;
            }
        out.push_back(described.str());
    }
    return out;
}

// A configuration of the program's own plus whatever `extra` adds.
void writeConfiguration(const fs::path& file, const std::string& extra)
{
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                        << "  <include>" << findFontConfiguration() << "</include>\n"
                        << extra << "</fontconfig>\n";
}

// Puts another face first for 宋体.
const std::string kOtherSong =
    "  <match target=\"pattern\">\n"
    "    <test name=\"family\"><string>宋体</string></test>\n"
    "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>WenQuanYi Zen Hei</string></edit>\n"
    "  </match>\n";

// Records are not written for files changed within the file system's
// timestamp resolution of being read.
void outlastTimestampResolution()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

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
            const FaceSource& face = font.faceFor(c);
            if (!face.characters || !face.characters->has(c) || !font.glyph(c).hasInk())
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
        const FaceSource primary = FontLibrary::shared().resolve(kFontTable[std::size_t(choice)].faceName).front();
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

TEST(FontLibrary, ARecordOnDiskIsUsedOnlyWhileWhatItDependsOnIsUnchanged)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& config, const fs::path& extra)> change;
    };
    const Case cases[] = {
        {"the configuration file is edited",
         [](const fs::path& config, const fs::path& extra) {
             writeConfiguration(config, "  <include ignore_missing=\"yes\">" + extra.string() + "</include>\n" +
                                            kOtherSong);
         }},
        {"a file appears where the configuration may include one",
         [](const fs::path&, const fs::path& extra) {
             std::ofstream(extra) << "<?xml version=\"1.0\"?>\n<fontconfig>\n" << kOtherSong << "</fontconfig>\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder("record-config");
        TemporaryFolder elsewhere("record-extra");  // a folder nothing else depends on
        TemporaryFolder cache("record-cache");
        CacheHome home(cache.path);
        const fs::path config = folder.path / "test.conf";
        const fs::path extra = elsewhere.path / "extra.conf";
        writeConfiguration(config, "  <include ignore_missing=\"yes\">" + extra.string() + "</include>\n");
        outlastTimestampResolution();

        std::vector<std::string> before;
        {
            FontLibrary library(config.string(), FontLibrary::Memory::OnDisk);
            before = facesOf(library, "宋体");
        }
        {
            FontLibrary library(config.string(), FontLibrary::Memory::OnDisk);
            EXPECT_EQ(facesOf(library, "宋体"), before);
            EXPECT_FALSE(library.configurationLoaded()) << "the record was not used";
        }

        c.change(config, extra);
        FontLibrary truth(config.string());
        const std::vector<std::string> after = facesOf(truth, "宋体");
        ASSERT_NE(after.front(), before.front());
        FontLibrary library(config.string(), FontLibrary::Memory::OnDisk);
        EXPECT_EQ(facesOf(library, "宋体"), after);
    }
}

TEST(FontLibrary, ADamagedRecordIsIgnored)
{
    TemporaryFolder cache("damaged-cache");
    CacheHome home(cache.path);
    const std::string config = findFontConfiguration();
    const std::vector<std::string> truth = facesOf(FontLibrary::shared(), "楷体");
    {
        FontLibrary library(config, FontLibrary::Memory::OnDisk);
        facesOf(library, "楷体");
    }
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(cache.path / "charart"))
        records.push_back(entry.path());
    ASSERT_EQ(records.size(), 2u) << "the first face's record and the whole list's";

    for (const fs::path& record : records) {
        std::string whole;
        {
            std::ifstream in(record, std::ios::binary);
            whole.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_GT(whole.size(), 64u);
        const std::vector<std::size_t> cuts = {0, 7, 8, 23, 24, 60, whole.size() / 2, whole.size() - 1};
        const std::vector<std::size_t> flips = {0, 9, 13, 20, 30, whole.size() / 3, whole.size() / 2, whole.size() - 1};
        std::vector<std::string> damaged;
        for (std::size_t cut : cuts)
            damaged.push_back(whole.substr(0, cut));
        for (std::size_t at : flips) {
            damaged.push_back(whole);
            damaged.back()[at] = char(damaged.back()[at] ^ 0x20);
        }
        damaged.push_back(whole + "more");
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(record.filename().string() + ", damage " + std::to_string(i));
            std::ofstream(record, std::ios::binary | std::ios::trunc) << damaged[i];
            FontLibrary library(config, FontLibrary::Memory::OnDisk);
            EXPECT_EQ(facesOf(library, "楷体"), truth);
            EXPECT_TRUE(library.configurationLoaded());
        }
        std::ofstream(record, std::ios::binary | std::ios::trunc) << whole;
    }
}

TEST(FontLibrary, KeepsTheLastFewSizedFonts)
{
    FontLibrary library(findFontConfiguration());
    const std::shared_ptr<Font> held = library.font("宋体", 10);
    for (int height = 11; height < 11 + 3 * int(FontLibrary::kKeptFonts); ++height)
        library.font("宋体", height);
    EXPECT_EQ(library.keptFonts(), FontLibrary::kKeptFonts);
    EXPECT_TRUE(held->glyph(U'墨').hasInk()) << "a font in use outlives its place in the library";
    EXPECT_NE(library.font("宋体", 10), held);
    const std::shared_ptr<Font> recent = library.font("宋体", 40);
    EXPECT_EQ(library.font("宋体", 40), recent);
}

TEST(Font, GlyphsDroppedForTheBudgetComeBackTheSame)
{
    const std::vector<FaceSource> faces = FontLibrary::shared().resolve("仿宋");
    std::vector<char32_t> text = codePoints(kSample);
    text.push_back(U'A');
    text.push_back(U'\t');
    text.push_back(U'\U00010000');  // in no face
    for (const SizeEntry& size : kSizeTable) {
        SCOPED_TRACE(size.itemText);
        const int height = characterHeight(size.points, kDefaultPpi);
        Font roomy(FontLibrary::shared().freetype(), faces, height);
        Font tight(FontLibrary::shared().freetype(), faces, height);
        tight.setGlyphBudget(2000);
        for (int pass = 0; pass < 2; ++pass)
            for (char32_t c : text) {
                const Glyph expected = roomy.glyph(c);
                const Glyph& got = tight.glyph(c);
                EXPECT_EQ(got.advance, expected.advance);
                EXPECT_EQ(got.left, expected.left);
                EXPECT_EQ(got.top, expected.top);
                EXPECT_EQ(got.width, expected.width);
                EXPECT_EQ(got.rows, expected.rows);
                EXPECT_EQ(got.fromStrike, expected.fromStrike);
                EXPECT_EQ(got.coverage, expected.coverage) << "U+" << std::hex << unsigned(c);
                EXPECT_EQ(tight.faceFor(c).file, roomy.faceFor(c).file);
                EXPECT_TRUE(tight.keptBytes() <= 2000 || tight.keptGlyphs() == 1);
            }
        EXPECT_LT(tight.keptGlyphs(), roomy.keptGlyphs());
    }
}
