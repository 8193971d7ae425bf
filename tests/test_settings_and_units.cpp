#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "text/bidi.h"
#include "text/iconv_handle.h"
#include "charart/error.h"
#include "charart/settings.h"
#include "charart/text_encoding.h"
#include "text/units.h"

using namespace charart;

TEST(Settings, TablesHoldTheChoicesAsShown)
{
    const std::vector<std::string> items = {"A 方正魏碑简体", "B 方正行楷简体", "C 方正行楷繁体",
                                            "D 方正康体简体", "E 方正大黑简体", "F 宋体",
                                            "G 仿宋",         "H 楷体"};
    ASSERT_EQ(kFontTable.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(kFontTable[i].itemText, items[i]);
        // The item text is the letter, a space and the face name.
        EXPECT_EQ(std::string(1, char('A' + i)) + " " + std::string(kFontTable[i].faceName), items[i]);
    }
    const int points[] = {12, 16, 20, 28};
    const int pitches[] = {18, 22, 28, 40};
    const char* sizeItems[] = {"A 12", "B 16", "C 20", "D 28"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kSizeTable[i].itemText, sizeItems[i]);
        EXPECT_EQ(kSizeTable[i].points, points[i]);
        EXPECT_EQ(kSizeTable[i].cellPitch, pitches[i]);
    }
}

TEST(Settings, FreshInputsGiveSongAtTwelvePoints)
{
    const ConversionInputs fresh;
    EXPECT_EQ(fresh.text, "墨韵书坊");
    EXPECT_EQ(fresh.foreground, "■");
    EXPECT_EQ(fresh.background, "\u3000");
    EXPECT_EQ(fontEntry(fresh.fontChoice).faceName, "宋体");
    EXPECT_EQ(sizeEntry(fresh.sizeChoice).points, 12);
    EXPECT_EQ(sizeEntry(fresh.sizeChoice).cellPitch, 18);
    EXPECT_EQ(sizeEntry(3).points, 28);
    EXPECT_EQ(sizeEntry(3).cellPitch, 40);
    EXPECT_THROW(fontEntry(8), Error);
    EXPECT_THROW(sizeEntry(-1), Error);
}

TEST(Settings, CharacterHeightRoundsHalvesAwayFromZero)
{
    struct Case {
        int ppi;
        int heights[4];
    };
    for (const Case& c : {Case{96, {16, 21, 27, 37}}, Case{120, {20, 27, 33, 47}},
                          Case{108, {18, 24, 30, 42}}}) {
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(characterHeight(kSizeTable[i].points, c.ppi), c.heights[i]) << c.ppi << " ppi, size " << i;
    }
    EXPECT_EQ(characterHeight(3, 12), 1);    // 0.5 rounds up
    EXPECT_EQ(characterHeight(-3, 12), -1);  // and -0.5 down
    EXPECT_EQ(characterHeight(1, 1), 0);
}

// A pixel cell draws its character in size A's proportion, 16 pixels in 18;
// the lettered sizes stay as they are.
TEST(Settings, PixelCellsKeepSizeAsProportion)
{
    struct Case {
        int pitch;
        int height;
    };
    for (const Case c : {Case{12, 11}, Case{13, 12}, Case{15, 13}, Case{16, 14}, Case{18, 16}, Case{40, 36}})
        EXPECT_EQ(pixelCellHeight(c.pitch), c.height) << c.pitch;
    EXPECT_EQ(pixelCellHeight(kSizeTable[0].cellPitch), characterHeight(kSizeTable[0].points, kDefaultPpi));
    EXPECT_EQ(kSizeTable.size(), 4u);
    EXPECT_EQ(kSizeTable[0].cellPitch, 18);
    EXPECT_EQ(kSmallestPixelCell, 12);
}

TEST(Messages, PeriodIsAddedOnlyAfterBytesSortingAfterThePeriod)
{
    EXPECT_EQ(withFinalPeriod("Stream read error"), "Stream read error.");
    EXPECT_EQ(withFinalPeriod("Cannot open file \"/x\". "), "Cannot open file \"/x\". ");
    EXPECT_EQ(withFinalPeriod("ends with quote\""), "ends with quote\"");
    EXPECT_EQ(withFinalPeriod("done."), "done.");
    EXPECT_EQ(withFinalPeriod("中文"), "中文.");
    EXPECT_EQ(withFinalPeriod("code 12"), "code 12.");  // '2' sorts after '.'
    EXPECT_EQ(withFinalPeriod("a-"), "a-");
    EXPECT_EQ(withFinalPeriod(""), "");
}

TEST(Messages, SystemTextIsTrimmed)
{
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemErrorText(ENOMEM), "Cannot allocate memory");
}

TEST(TextUnits, ByteWidthsAreGbks)
{
    EXPECT_EQ(gbkByteWidth(U'a'), 1);
    EXPECT_EQ(gbkByteWidth(U'\t'), 1);
    EXPECT_EQ(gbkByteWidth(U'墨'), 2);
    EXPECT_EQ(gbkByteWidth(U'■'), 2);
    EXPECT_EQ(gbkByteWidth(U'\u3000'), 2);
    EXPECT_EQ(gbkByteWidth(U'é'), 2);
    EXPECT_EQ(gbkByteWidth(U'\u20AC'), 1);     // the euro sign has a byte of its own in code page 936
    EXPECT_EQ(gbkByteWidth(U'\U0001F600'), 2);  // not in GBK at all
    EXPECT_EQ(gbkByteWidth(U'\uAC00'), 2);      // Hangul: not in GBK either
}

TEST(TextUnits, TheCjkBlocksTakeTwoBytesAsTheConverterSays)
{
    // Their width is answered without the converter; it must agree.
    const Converter toGbk = openConverter("GBK", "UTF-32LE");
    ASSERT_TRUE(toGbk);
    int encoded = 0;
    for (char32_t c = 0x3000; c <= 0x9FFF; ++c) {
        char32_t in = c;
        char out[8];
        char* inPtr = reinterpret_cast<char*>(&in);
        char* outPtr = out;
        std::size_t inLeft = sizeof in;
        std::size_t outLeft = sizeof out;
        iconv(toGbk.get(), nullptr, nullptr, nullptr, nullptr);
        if (iconv(toGbk.get(), &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1))
            continue;  // not in GBK: counted as two bytes too
        ++encoded;
        ASSERT_EQ(outPtr - out, 2) << std::hex << std::uint32_t(c);
        ASSERT_EQ(gbkByteWidth(c), 2);
    }
    EXPECT_GT(encoded, 20000);
}

TEST(TextUnits, SplitNeverBreaksACharacterAndKeepsTheLastOne)
{
    struct Case {
        std::string text;
        std::vector<std::string> units;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"Hi", {"Hi"}},
        {"abc", {"ab", "c"}},
        {"a墨", {"a", "墨"}},
        {"1个2", {"1", "个", "2"}},
        {"ab墨cd", {"ab", "墨", "cd"}},
        {"墨韵书坊", {"墨", "韵", "书", "坊"}},
        {"a b", {"a ", "b"}},
        {"\u20ACx", {"\u20ACx"}},
        {"😀a", {"😀", "a"}},
        {"x\xff", {"x", "\xff"}},  // a malformed byte decodes as U+FFFD, a double-byte character
        {"a\r\nb", {"a\r", "\nb"}},
        // A cluster is one unit however many characters it holds.
        {"ae\u0301x", {"a", "e\u0301", "x"}},
        {"\u0e17\u0e35\u0e48", {"\u0e17\u0e35\u0e48"}},
        {"\u0915\u094d\u0937\u093f", {"\u0915\u094d\u0937\u093f"}},
        {"\u1100\u1161\u11a8\u1100\u1161", {"\u1100\u1161\u11a8", "\u1100\u1161"}},
        {"\U0001f468\u200d\U0001f469\u200d\U0001f467!", {"\U0001f468\u200d\U0001f469\u200d\U0001f467", "!"}},
        {"\U0001f1e8\U0001f1f3\U0001f1fa\U0001f1f8", {"\U0001f1e8\U0001f1f3", "\U0001f1fa\U0001f1f8"}},
        {"1\ufe0f\u20e3\U0001f44d\U0001f3fd", {"1\ufe0f\u20e3", "\U0001f44d\U0001f3fd"}},
        // Beside right-to-left text a space or a sign stands alone, so no
        // unit holds characters that run different ways.
        {"ab \u05e9!", {"ab", " ", "\u05e9", "!"}},
    };
    for (const Case& c : cases) {
        const auto units = splitUnits(c.text);
        EXPECT_EQ(std::vector<std::string>(units.begin(), units.end()), c.units) << c.text;
        EXPECT_EQ(countUnits(c.text), c.units.size()) << c.text;
    }
}

TEST(TextDirection, UnitsRunningRightToLeftShowMirrored)
{
    // A line that starts right to left: its brackets run that way too, so
    // the one typed first shows last, facing the other way.
    const std::vector<std::string_view> units = {"(", "\u05e9", "\u05dc", ")", " ", "ab", "<"};
    const VisualOrder line = visualOrder(units);
    EXPECT_EQ(line.order, (std::vector<std::size_t>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(line.rightToLeft, (std::vector<bool>{true, true, true, true, true, false, true}));
    EXPECT_TRUE(visualOrder({"(", "ab", ")"}).rightToLeft.empty());

    const struct {
        const char* unit;
        const char* shown;
    } cases[] = {{"(", ")"}, {">", "<"}, {"\u00ab", "\u00bb"}, {"\uff08", "\uff09"}, {"ab", "ba"}, {"(a", "a)"},
                 {"e\u0301", "e\u0301"}, {"\u05e9", "\u05e9"}, {"墨", "墨"}};
    for (const auto& c : cases)
        EXPECT_EQ(shownRightToLeft(c.unit), c.shown) << c.unit;
}

TEST(TextDirection, NestingDeeperThanTheAlgorithmKeepsIsPassedOver)
{
    // Explicit openers nested past what the algorithm keeps: the text inside
    // is laid out as at the deepest level kept, whatever the openers.
    const auto nested = [](const std::string& opener, const std::string& closer, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += opener;
        text += "abc \u05e9\u05dc\u05d5\u05dd";
        for (int i = 0; i < depth; ++i)
            text += closer;
        return text;
    };
    const auto inner = [](const std::string& text) {
        const auto units = splitUnits(text);
        const VisualOrder line = visualOrder(units);
        std::vector<std::size_t> sorted = line.order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::size_t> all(units.size());
        std::iota(all.begin(), all.end(), std::size_t(0));
        EXPECT_EQ(sorted, all);
        std::string shown;
        for (std::size_t k : line.order)
            if (units[k].size() > 0 && units[k] != "\u2066" && units[k] != "\u2067" && units[k] != "\u2068" &&
                units[k] != "\u2069" && units[k] != "\u202b" && units[k] != "\u202c" && units[k] != "\u202e")
                shown += std::string(units[k]) + "|";
        return shown;
    };
    // Each kind's openers, and how deep it nests at 60 openers.
    const struct {
        const char* opener;
        const char* closer;
        int deepestKept;
    } kinds[] = {{"\u2066", "\u2069", 60}, {"\u2067", "\u2069", 60}, {"\u2068", "\u2069", 60},
                 {"\u202b", "\u202c", 60}, {"\u202e", "\u202c", 60}, {"\u2067\u202b", "\u202c\u2069", 30},
                 {"\u2066\u2067\u2068", "\u2069\u2069\u2069", 20}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.opener);
        const std::string deepestKept = inner(nested(kind.opener, kind.closer, kind.deepestKept));
        EXPECT_NE(deepestKept.find("\u05dd|\u05d5|\u05dc|\u05e9|"), std::string::npos) << deepestKept;
        EXPECT_EQ(inner(nested(kind.opener, kind.closer, 100)), deepestKept);
        EXPECT_EQ(inner(nested(kind.opener, kind.closer, 1000)), deepestKept);
    }
    // Closers with nothing to close, and openers never closed.
    std::string unbalanced;
    for (int i = 0; i < 300; ++i)
        unbalanced += "\u2069\u202c\u2067a\u202b\u05e9";
    inner(unbalanced);
}

TEST(TextUnits, AClusterHoldsAtMostThirtyOneCharacters)
{
    // A letter under 100 accents: the letter and 30 of them, then the rest
    // 31 at a time, each drawn apart; a short stack stays whole.
    std::string text = "a";
    for (int i = 0; i < 100; ++i)
        text += "\u0301";
    std::vector<std::size_t> sizes;
    for (std::string_view unit : splitUnits(text + "e\u0301\u0302"))
        sizes.push_back(unit.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1 + 30 * 2, 31 * 2, 31 * 2, 8 * 2, 5}));
    EXPECT_EQ(countUnits(text), 4u);
}

TEST(TextUnits, MalformedUtf8AlwaysMakesProgress)
{
    const std::string bad = "\xe5\xa2\xff\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\xe5";
    std::size_t pos = 0;
    int steps = 0;
    while (pos < bad.size()) {
        EXPECT_EQ(nextCodePoint(bad, pos), U'\uFFFD');
        ++steps;
    }
    EXPECT_EQ(steps, int(bad.size()));
}

TEST(TextUnits, DecodesEachLengthAndRefusesWhatIsNotUtf8)
{
    const std::u32string R(1, U'\uFFFD');
    const struct {
        std::string bytes;
        std::u32string decoded;
    } cases[] = {
        {"a\x7f", U"a\x7f"},
        {"\xc2\x80\xdf\xbf", U"\u0080\u07ff"},
        {"\xe0\xa0\x80", U"\u0800"},
        {"\xe5\xa2\xa8\xe9\x9f\xb5", U"墨韵"},
        {"\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", U"\ud7ff\ue000\uffff"},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", U"\U00010000\U0010FFFF"},
        // Overlong, a surrogate, a missing continuation, cut short: one
        // U+FFFD a byte.
        {"\xe0\x9f\xbf", R + R + R},
        {"\xed\xa0\x80", R + R + R},
        {"\xe5\x41\xa8", R + U"A" + R},
        {"\xe5\xa2", R + R},
        {"\xe5", R},
    };
    for (const auto& c : cases) {
        std::u32string got;
        for (std::size_t pos = 0; pos < c.bytes.size();)
            got += nextCodePoint(c.bytes, pos);
        EXPECT_TRUE(got == c.decoded) << testing::PrintToString(c.bytes);
    }
}

TEST(TextUnits, FindsRightToLeftCharactersAmongIdeographs)
{
    const struct {
        const char* text;
        bool rightToLeft;
    } cases[] = {{"墨韵书坊", false}, {"墨\u05d0", true}, {"\u0627墨", true}, {"墨\u200f", true},
                 {"\ufb1d", true}, {"\ufeff", true}, {"\U00010800", true}, {"\u3000\ue000\uefff", false},
                 {"\xe3", false}, {"abc \u00e9", false}};
    for (const auto& c : cases)
        EXPECT_EQ(hasRightToLeft(c.text), c.rightToLeft) << c.text;
}

TEST(TextEncoding, ConvertsBetweenGbkAndUtf8)
{
    TextEncoding gbk("gbk");
    EXPECT_EQ(gbk.toUtf8("\xc4\xab\xd4\xcf"), "墨韵");
    EXPECT_EQ(gbk.fromUtf8("墨韵 a"), "\xc4\xab\xd4\xcf a");
    EXPECT_THROW(gbk.toUtf8("\xc4"), Error);
    EXPECT_THROW(TextEncoding("no-such-charset"), Error);
    TextEncoding utf8("utf8");
    EXPECT_TRUE(utf8.isUtf8());
    EXPECT_EQ(utf8.toUtf8("墨 \xf0\x9f\x98\x80"), "墨 \xf0\x9f\x98\x80");
}

// Text that is not in its character set is refused, saying where, whether
// iconv converts it or, for UTF-8, it is only checked.
TEST(TextEncoding, InvalidInputNamesItsFirstBadByte)
{
    struct Case {
        const char* encoding;
        std::string text;
        std::size_t offset;
    };
    const Case cases[] = {
        {"UTF-8", "墨\xff", 3},
        {"UTF-8", "ab\xc0\x80", 2},            // an overlong NUL
        {"UTF-8", "\xed\xa0\x80", 0},          // a surrogate
        {"UTF-8", "a\xf4\x90\x80\x80", 1},    // past U+10FFFF
        {"UTF-8", "墨\xe5\xa2", 3},            // cut short
        {"UTF-8", "\x80", 0},
        {"gbk", "\xc4\xab\xd4", 2},
        {"UTF-16LE", "\x0a\x4e\x0a", 2},      // half a unit at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.text);
        try {
            TextEncoding(c.encoding).toUtf8(c.text, "standard input");
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Kind::Usage);
            EXPECT_EQ(std::string(error.what()), "standard input is not valid " + std::string(c.encoding) +
                                                     " at byte offset " + std::to_string(c.offset));
        }
    }
}
