#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "art/canvas.h"
#include "charart/art.h"
#include "fonts/face_stream.h"
#include "fonts/font.h"
#include "fonts/font_file.h"
#include "art_support.h"
#include "fonts/font_cache.h"
#include "fonts/fontconfig_setup.h"
#include "charart/settings.h"
#include "charart/text_encoding.h"
#include "text/units.h"
#include "charart/error.h"

using namespace charart;
using namespace charart::test;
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

// Every face a name resolves to.
std::vector<std::string> facesOf(FontCache& library, std::string_view name)
{
    std::vector<std::string> out;
    for (const FaceSource& face : library.resolve(name))
        out.push_back(face.file + ":" + std::to_string(face.index) + " " + face.family);
    return out;
}

std::string joined(const Collect& art)
{
    std::string all;
    for (const std::string& row : art.rows)
        all += row + '\n';
    return all;
}

}  // namespace

TEST(FontChoices, EveryGb2312CharacterIsDrawnByAFaceThatHasIt)
{
    FontCache& fonts = testFonts().cache();
    for (const FontEntry& entry : kFontTable) {
        Font& font = *fonts.font(entry.faceName, characterHeight(12, kDefaultPpi));
        std::vector<char32_t> missing;
        for (char32_t c : gb2312Characters()) {
            if (c == U'\u3000')
                continue;  // the ideographic space rightly draws nothing
            const FaceSource& face = font.faceFor(c);
            if (!face.has(c) || !font.glyph(c)->hasInk())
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
        const FaceSource primary = testFonts().cache().resolve(kFontTable[std::size_t(choice)].faceName).front();
        faces.insert(primary.file + ":" + std::to_string(primary.index));

        ConversionInputs inputs;
        inputs.text = "墨韵书坊天地人和";
        inputs.fontChoice = choice;
        inputs.foreground.assign(1, '#');
        inputs.background.assign(1, '.');
        Collect sink;
        convertOnBlank(inputs, sink);
        arts.insert(joined(sink));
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
            Font& f = *testFonts().cache().font(font.faceName, characterHeight(size.points, kDefaultPpi));
            for (char32_t c : codePoints(kSample)) {
                const Glyph& g = *f.glyph(c);
                const int first = f.ascent() - g.top;
                EXPECT_GE(first, 0) << font.itemText << " " << size.itemText << " U+" << std::hex << unsigned(c);
                EXPECT_LE(first + g.rows, size.cellPitch)
                    << font.itemText << " " << size.itemText << " U+" << std::hex << unsigned(c);
            }
        }
}

TEST(FontChoices, SongFaceDrawsFromItsBitmapStrikeAtTwelvePoints)
{
    Font& small = *testFonts().cache().font("宋体", characterHeight(12, kDefaultPpi));
    EXPECT_TRUE(small.primaryUsesBitmapStrike()) << small.primary().family;
    EXPECT_TRUE(small.glyph(U'墨')->fromStrike);

    // Its strikes stop at 16 pixels: 20 points is drawn from outlines.
    Font& large = *testFonts().cache().font("宋体", characterHeight(20, kDefaultPpi));
    EXPECT_FALSE(large.primaryUsesBitmapStrike());
    EXPECT_FALSE(large.glyph(U'墨')->fromStrike);
    EXPECT_TRUE(large.glyph(U'墨')->hasInk());
}

TEST(FontLibrary, AFaceInstalledUnderTheExactNameWins)
{
    // Any face file, seen by fontconfig under the name 仿宋, must be chosen
    // for 仿宋 ahead of the program's own stand-ins.
    TemporaryFolder dir("fonts");
    const std::string program = findFontConfiguration().standIns;
    ASSERT_FALSE(program.empty());
    const std::string stranger = testFonts().cache().resolve("方正大黑简体").front().file;
    const fs::path fonts = dir.path / "fonts";
    fs::create_directories(fonts);
    const fs::path renamed = fonts / ("renamed" + fs::path(stranger).extension().string());
    fs::create_symlink(stranger, renamed);
    const fs::path config = dir.path / "test.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                          << "  <include>" << program << "</include>\n"
                          << "  <dir>" << fonts.string() << "</dir>\n"
                          << "  <cachedir>" << (dir.path / "cache").string() << "</cachedir>\n"
                          << "  <match target=\"scan\">\n"
                          << "    <test name=\"file\"><string>" << renamed.string() << "</string></test>\n"
                          << "    <edit name=\"family\" mode=\"assign_replace\"><string>仿宋</string></edit>\n"
                          << "  </match>\n</fontconfig>\n";
    FontCache library({config.string(), {}});
    EXPECT_EQ(library.resolve("仿宋").front().file, renamed.string());
    EXPECT_NE(library.resolve("楷体").front().file, renamed.string());
    // Asked for by its file, the face is the one fontconfig lists, renamed.
    EXPECT_EQ(library.fileFace({renamed.string(), 0}).family, "仿宋");
}

TEST(FontLibrary, TheTableNamesTheSameFacesAsUnderTheSystemsFullConfiguration)
{
    // The configuration built in memory leaves out the system's conf.d; the
    // art must not notice.
    std::vector<std::vector<std::string>> own;
    for (const FontEntry& entry : kFontTable)
        own.push_back(facesOf(testFonts().cache(), entry.faceName));
    setenv("FONTCONFIG_FILE", "fonts.conf", 1);
    FontCache system(findFontConfiguration());
    for (std::size_t i = 0; i < kFontTable.size(); ++i) {
        const std::vector<std::string> full = facesOf(system, kFontTable[i].faceName);
        EXPECT_EQ(own[i].front(), full.front()) << kFontTable[i].itemText;
    }
    unsetenv("FONTCONFIG_FILE");
}

// fontconfig looks for each font folder's cache in every cache folder named;
// the old ~/.fontconfig is named only in a home that has one, while the
// user's own cache folder, where new caches are written, always is.
TEST(FontLibrary, NamesTheOldCacheFolderOnlyWhereItExists)
{
    TemporaryFolder home("home");
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path.c_str(), 1);
    const auto cacheFolders = [] {
        std::set<std::string> folders;
        const FontConfig config = buildFontConfiguration(findFontConfiguration().standIns);
        FcStrList* list = FcConfigGetCacheDirs(config.get());
        while (const FcChar8* folder = FcStrListNext(list))
            folders.insert(reinterpret_cast<const char*>(folder));
        FcStrListDone(list);
        return folders;
    };
    const std::string old = (home.path / ".fontconfig").string();
    const std::set<std::string> without = cacheFolders();
    fs::create_directory(old);
    const std::set<std::string> with = cacheFolders();
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(without.count(old), 0u);
    EXPECT_EQ(with.count(old), 1u);
    EXPECT_EQ(with.size(), without.size() + 1);
    EXPECT_TRUE(without.count("/var/cache/fontconfig"));
}

TEST(FontLibrary, NamesOutsideTheTableEndOnAChineseFace)
{
    for (const char* name : {"serif", "Foo Bar", "MS Sans Serif"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<Font> font = testFonts().cache().font(name, 16);
        EXPECT_TRUE(font->primary().has(U'墨'));
        EXPECT_TRUE(font->glyph(U'墨')->hasInk());
    }
}

TEST(FontLibrary, SingleByteCharactersComeFromFacesWithHalfWidthLetters)
{
    // In every choice a W takes at most half the em, so a pair fits its
    // square cell without being condensed.
    constexpr int kEm = 40;
    for (const FontEntry& entry : kFontTable) {
        std::shared_ptr<Font> font = testFonts().cache().halfWidthFont(entry.faceName, kEm);
        EXPECT_LE(font->glyph(U'W')->advance, kEm / 2) << entry.itemText << ": " << font->primary().family;
    }

    // Their file is read only once a single-byte character is drawn: until
    // then a library whose half-width file is missing draws as any other.
    FontCache missing({findFontConfiguration().standIns, "/nonexistent/charart-half-width.conf"});
    EXPECT_TRUE(missing.font("方正大黑简体", 16)->glyph(U'墨')->hasInk());
    EXPECT_THROW(missing.halfWidthFont("方正大黑简体", 16), Error);
}

TEST(FontLibrary, AFontFileDrawsWhatItHasAndFallsBackForTheRest)
{
    // cwTeX's FangSong has traditional forms only: 書 is in it, 书 is not.
    const FontFile file{"/usr/share/fonts/truetype/cwtex/cwfs.ttf", 0};
    ASSERT_EQ(fontFileReference(file.path), file);
    std::shared_ptr<Font> font = testFonts().cache().font(file, 16);
    EXPECT_EQ(font->faceFor(U'書').file, file.path);
    EXPECT_NE(font->faceFor(U'书').file, file.path);
    EXPECT_TRUE(font->glyph(U'书')->hasInk());

    // Fallback files named by the caller come first, in their order: the
    // page names the slices of its faces so.
    const FontFile kai{"/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf", 0};
    const FontFile song{"/usr/share/fonts/truetype/arphic/uming.ttc", 0};
    std::shared_ptr<Font> named = testFonts().cache().font(file, 16, {kai, song});
    EXPECT_EQ(named->faceFor(U'書').file, file.path);
    EXPECT_EQ(named->faceFor(U'书').file, kai.path);
    EXPECT_EQ(named->faceFor(U'丂').file, song.path);  // in neither of the others

    struct Case {
        const char* value;
        std::optional<FontFile> file;
        bool badIndex = false;  // a font file with an index that is no index
    };
    const Case cases[] = {
        {"a.ttc:2", FontFile{"a.ttc", 2}}, {"dir/x", FontFile{"dir/x", 0}}, {"./f.OTF", FontFile{"./f.OTF", 0}},
        {"x.otc:0", FontFile{"x.otc", 0}}, {"宋体", std::nullopt}, {"Foo Bar", std::nullopt},
        {"Foo:1", std::nullopt}, {"x.ttc:-1", std::nullopt, true}, {"x.ttc:", std::nullopt, true},
        {"a.ttf:1x", std::nullopt, true}, {"x.ttc:+1", std::nullopt, true},
        {"x.ttc:4294967296", std::nullopt, true},
    };
    for (const Case& c : cases) {
        if (c.badIndex)
            EXPECT_THROW(fontFileReference(c.value), Error) << c.value;
        else
            EXPECT_EQ(fontFileReference(c.value), c.file) << c.value;
    }
}

TEST(FontLibrary, AnInstalledFontFileIsTakenFromFontconfigsCacheAsTheFileDescribesIt)
{
    const FontFile installed{"/usr/share/fonts/truetype/cwtex/cwfs.ttf", 0};
    const FaceSource read = faceOf(installed);
    TemporaryFolder dir("link");
    const std::string link = (dir.path / "link.ttf").string();
    fs::create_symlink(installed.path, link);
    for (const FontFile& file : {installed, FontFile{link, 0}}) {
        SCOPED_TRACE(file.path);
        const FaceSource cached = testFonts().cache().fileFace(file);
        EXPECT_EQ(cached.file, file.path);
        EXPECT_EQ(cached.index, 0);
        EXPECT_EQ(cached.family, read.family);
        for (char32_t c : gb2312Characters())
            ASSERT_EQ(cached.has(c), read.has(c)) << std::hex << std::uint32_t(c);
    }
}

TEST(FontLibrary, AFontOutlivesItsLibrary)
{
    // Every font holds a share of what it draws with, so the library may go
    // first; the sanitizer build sees any face closed after its library.
    std::shared_ptr<Font> font;
    {
        FontCache library(findFontConfiguration());
        font = library.font("楷体", 16);
        font->glyph(U'墨');
    }
    EXPECT_TRUE(font->glyph(U'墨')->hasInk());
    EXPECT_TRUE(font->glyph(U'\U00010000'));  // looks through every face, found only now
    font.reset();
}

TEST(FontLibrary, KeepsTheLastFewSizedFonts)
{
    FontCache library(findFontConfiguration());
    const std::shared_ptr<Font> held = library.font("宋体", 10);
    for (int height = 11; height < 11 + 3 * int(FontCache::kKeptFonts); ++height)
        library.font("宋体", height);
    EXPECT_EQ(library.keptFonts(), FontCache::kKeptFonts);
    EXPECT_TRUE(held->glyph(U'墨')->hasInk()) << "a font in use outlives its place in the library";
    EXPECT_NE(library.font("宋体", 10), held);
    const std::shared_ptr<Font> recent = library.font("宋体", 40);
    EXPECT_EQ(library.font("宋体", 40), recent);
}

// A face file cut short while the program runs (another program rewriting
// it) gives glyphs that fail to load, never a signal: the face is read
// through FreeType's stream, not mapped.
TEST(Font, AFaceFileCutShortWhileOpenFailsItsGlyphsWithoutASignal)
{
    char folder[] = "/tmp/charart-font-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::vector<FaceSource> faces = testFonts().cache().resolve("宋体");
    ASSERT_FALSE(faces.empty());
    const FaceSource& original = faces.front();
    const fs::path copy = fs::path(folder) / fs::path(original.file).filename();
    fs::copy_file(original.file, copy);
    FaceSource source;
    source.file = copy.string();
    source.index = original.index;
    Font font(openFreeType(), std::make_shared<FaceList>(std::vector<FaceSource>{source}), 24);
    ASSERT_TRUE(font.primaryOpens());
    EXPECT_TRUE(font.glyph(U'墨')->hasInk());
    fs::resize_file(copy, 4096);
    // Characters not drawn yet, so each is read from the file now.
    for (const char32_t c : codePoints("韵书坊春夏秋冬山水"))
        (void)font.glyph(c);
    fs::remove_all(folder);
}

// FreeType asks for a few bytes at a time, several times a glyph; drawing
// two thousand ideographs in code order, and the same again, reads no more
// often than once per block of the face, and the glyphs match those read
// from the file by FreeType itself.
TEST(FaceStream, ReadsTheFileInBlocks)
{
    const std::vector<FaceSource> faces = testFonts().cache().resolve("宋体");
    ASSERT_FALSE(faces.empty());
    const FreeTypeLibrary freetype = openFreeType();
    const std::unique_ptr<FaceStream> stream = FaceStream::open(faces.front().file);
    ASSERT_TRUE(stream);
    FT_Face blocks = nullptr;
    FT_Face direct = nullptr;
    ASSERT_EQ(stream->openFace(freetype.get(), faces.front().index, &blocks), 0);
    ASSERT_EQ(FT_New_Face(freetype.get(), faces.front().file.c_str(), faces.front().index, &direct), 0);
    for (FT_Face face : {blocks, direct})
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 21), 0);
    const std::size_t size = fs::file_size(faces.front().file);
    for (int pass = 0; pass < 2; ++pass)
        for (char32_t c = 0x4E00; c < 0x4E00 + 2000; ++c) {
            ASSERT_EQ(FT_Load_Char(blocks, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
            ASSERT_EQ(FT_Load_Char(direct, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
            const FT_Bitmap& a = blocks->glyph->bitmap;
            const FT_Bitmap& b = direct->glyph->bitmap;
            ASSERT_EQ(a.rows, b.rows);
            ASSERT_EQ(a.width, b.width);
            for (unsigned row = 0; row < a.rows; ++row)
                ASSERT_EQ(std::memcmp(a.buffer + long(row) * a.pitch, b.buffer + long(row) * b.pitch, a.width), 0)
                    << "U+" << std::hex << unsigned(c);
        }
    EXPECT_LE(stream->fileReads(), size / FaceStream::kBlockSize + 1);
    FT_Done_Face(blocks);
    FT_Done_Face(direct);
}

// A glyph keeps each pixel of the bitmap FreeType draws as a bit: from the
// face's own bitmaps (UMing's, up to 16 pixels) and from outlines, at
// widths on and off a multiple of eight.
TEST(Font, GlyphBitsHoldEachPixelOfTheFacesBitmap)
{
    const std::vector<FaceSource> faces = testFonts().cache().resolve("宋体");
    ASSERT_FALSE(faces.empty());
    const FreeTypeLibrary freetype = openFreeType();
    FT_Face direct = nullptr;
    ASSERT_EQ(FT_New_Face(freetype.get(), faces.front().file.c_str(), faces.front().index, &direct), 0);
    for (const int height : {12, 16, 21, 37, 64}) {
        Font font(freetype, std::make_shared<FaceList>(faces), height);
        ASSERT_EQ(FT_Set_Pixel_Sizes(direct, 0, FT_UInt(height)), 0);
        const FT_Int32 flags = height <= 16 ? FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT;
        for (const char32_t c : codePoints("墨韵书坊一丨鬱龘")) {
            SCOPED_TRACE(testing::Message() << height << " px, U+" << std::hex << unsigned(c));
            if (FT_Get_Char_Index(direct, c) == 0)
                continue;
            const std::shared_ptr<const Glyph> glyph = font.glyph(c);
            ASSERT_EQ(glyph->face, 0u);
            ASSERT_EQ(FT_Load_Char(direct, c, flags), 0);
            if (direct->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
                ASSERT_EQ(FT_Render_Glyph(direct->glyph, FT_RENDER_MODE_NORMAL), 0);
            }
            const FT_Bitmap& bitmap = direct->glyph->bitmap;
            ASSERT_EQ(glyph->width, int(bitmap.width));
            ASSERT_EQ(glyph->rows, int(bitmap.rows));
            bool anyInk = false;
            for (int y = 0; y < glyph->rows; ++y)
                for (int x = 0; x < glyph->width; ++x) {
                    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
                    const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                                             : row[x] >= 64;
                    ASSERT_EQ(glyph->inkAt(x, y), ink) << x << "," << y;
                    anyInk = anyInk || ink;
                }
            EXPECT_EQ(glyph->hasInk(), anyInk);
            const std::size_t used = (std::size_t(glyph->width) * std::size_t(glyph->rows) + 7) / 8;
            for (std::size_t i = used; i < glyph->bits.size(); ++i)
                ASSERT_EQ(glyph->bits[i], 0) << "the spare bytes stay clear";
            if (glyph->width * glyph->rows % 8 != 0) {
                ASSERT_EQ(glyph->bits[used - 1] >> (glyph->width * glyph->rows % 8), 0);
            }
        }
    }
    FT_Done_Face(direct);
}

TEST(Font, GlyphsDroppedForTheBudgetComeBackTheSame)
{
    const auto faces = std::make_shared<FaceList>(testFonts().cache().resolve("仿宋"));
    const FreeTypeLibrary freetype = openFreeType();
    std::vector<char32_t> text = codePoints(kSample);
    text.push_back(U'A');
    text.push_back(U'\t');
    text.push_back(U'\U00010000');  // in no face
    for (const SizeEntry& size : kSizeTable) {
        SCOPED_TRACE(size.itemText);
        const int height = characterHeight(size.points, kDefaultPpi);
        Font roomy(freetype, faces, height);
        Font tight(freetype, faces, height);
        tight.setGlyphBudget(2000);
        for (int pass = 0; pass < 2; ++pass)
            for (char32_t c : text) {
                const std::shared_ptr<const Glyph> expected = roomy.glyph(c);
                const std::shared_ptr<const Glyph> got = tight.glyph(c);
                EXPECT_EQ(got->advance, expected->advance);
                EXPECT_EQ(got->left, expected->left);
                EXPECT_EQ(got->top, expected->top);
                EXPECT_EQ(got->width, expected->width);
                EXPECT_EQ(got->rows, expected->rows);
                EXPECT_EQ(got->fromStrike, expected->fromStrike);
                EXPECT_EQ(got->bits, expected->bits) << "U+" << std::hex << unsigned(c);
                EXPECT_EQ(tight.faceFor(c).file, roomy.faceFor(c).file);
                EXPECT_LE(tight.keptBytes(), 2000u);
            }
        EXPECT_LT(tight.keptGlyphs(), roomy.keptGlyphs());
    }
}

TEST(Font, CyclingThroughMoreGlyphsThanTheBudgetHoldsRendersFewAgain)
{
    // A budget that holds about twenty glyphs, and texts cycling through a
    // few more distinct characters than that: the share rendered again
    // grows with the excess instead of jumping to every lookup.
    const std::vector<char32_t> characters = codePoints(kSample);
    Font probe(openFreeType(), testFonts().cache().font("宋体", 37)->faces(), 37);
    probe.glyph(characters[0]);
    const std::size_t perGlyph = probe.keptBytes();
    for (std::size_t distinct : {std::size_t(22), std::size_t(26), std::size_t(30)}) {
        SCOPED_TRACE(distinct);
        Font font(openFreeType(), probe.faces(), 37);
        font.setGlyphBudget(20 * perGlyph + perGlyph / 2);
        const std::size_t lookups = 100 * distinct;
        for (std::size_t i = 0; i < lookups; ++i)
            font.glyph(characters[i % distinct]);
        const double renderedShare = double(font.renderedGlyphs()) / double(lookups);
        EXPECT_LT(renderedShare, double(distinct - 20) / double(distinct) + 0.05);
    }
}

TEST(FontChoices, EveryPairOfSingleByteCharactersFitsItsCell)
{
    // Two single-byte characters share one square cell; a glyph reaching
    // out of it would be cut off or land in a neighbour's cell.
    std::vector<std::string> pairs;
    for (char first = 0x21; first < 0x7F; ++first)
        for (char second = 0x20; second < 0x7F; ++second)
            pairs.push_back({first, second});
    for (int fontChoice = 0; fontChoice < int(kFontTable.size()); ++fontChoice)
        for (int sizeChoice : {0, int(kSizeTable.size()) - 1}) {
            const FontEntry& font = kFontTable[std::size_t(fontChoice)];
            const SizeEntry& size = kSizeTable[std::size_t(sizeChoice)];
            Bitmap surface(size.cellPitch, size.cellPitch);
            Faces faces(testFonts().cache(), font.faceName, std::nullopt, size.points, kDefaultPpi);
            Canvas canvas(surface, faces);
            canvas.setCell(size.cellPitch);
            std::vector<std::string> outside;
            for (const std::string& pair : pairs) {
                const TextLayout layout = canvas.layout(pair);
                bool fits = layout.reach.top >= 0 && layout.reach.bottom <= size.cellPitch;
                for (const TextLayout::Placed& placed : layout.glyphs) {
                    const Glyph& g = *placed.glyph;
                    if (g.ink)
                        fits = fits && placed.pen + g.left >= 0 && placed.pen + g.left + g.width <= size.cellPitch;
                }
                if (!fits)
                    outside.push_back(pair);
            }
            EXPECT_TRUE(outside.empty()) << font.itemText << " " << size.itemText << ": " << outside.size()
                                         << " pairs reach out of their cell, the first \"" << outside.front() << "\"";

            // The same, as --image saves the blank surface: nothing right of
            // the cells.
            ConversionInputs inputs;
            inputs.fontChoice = fontChoice;
            inputs.sizeChoice = sizeChoice;
            for (const std::string& pair : pairs)
                inputs.text += pair;
            inputs.foreground.clear();
            inputs.background.clear();
            Bitmap drawn = blankSurfaceFor(inputs);
            NoRows none;
            charart::convert(planOf(inputs), none, {.drawing = &drawn});
            long long inkOutside = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = size.cellPitch; x < drawn.width(); ++x)
                    inkOutside += drawn.pixel(x, y) != kWhite;
            EXPECT_EQ(inkOutside, 0) << font.itemText << " " << size.itemText;
        }
}
