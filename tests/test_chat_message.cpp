// Art sent as a chat message: the chat trims the message and caps its
// length, and the art must arrive the same and whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "art_support.h"
#include "charart/chat_width.h"
#include "charart/error.h"
#include "charart/formats.h"
#include "charart/request.h"

using namespace charart;
using namespace charart::test;

namespace {

// Writes rows given as '#' (ink) and '.' (blank) in the chat form.
std::string chatForm(const std::vector<std::string>& rows, const std::string& ink, const std::string& blank,
                     bool keepTrailing = false, const std::string& encoding = "UTF-8")
{
    ArtStyle style;
    style.ink = ink;
    style.blank = blank;
    style.encoding = encoding;
    style.chatForm = true;
    style.keepTrailingBlanks = keepTrailing;
    StringSink out;
    const auto writer = makeArtWriter(ArtFormat::Text, style, out);
    for (const std::string& row : rows) {
        std::vector<std::uint8_t> bits((row.size() + 7) / 8);
        for (std::size_t x = 0; x < row.size(); ++x)
            if (row[x] == '#')
                bits[x >> 3] |= std::uint8_t(1u << (x & 7));
        writer->row(MaskRow(bits.data(), (long long)row.size(), kBlack));
    }
    writer->finish();
    return out.take();
}

// What JavaScript's trim() and Python's strip() leave of a message.
std::u32string trimmed(const std::u32string& text)
{
    std::size_t start = 0, end = text.size();
    while (start < end && trimmedByChats(text[start]))
        ++start;
    while (end > start && trimmedByChats(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::u32string decoded(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t k = 0; k < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[k]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int j = 1; j < length; ++j)
            c = (c << 6) | (static_cast<unsigned char>(utf8[k + std::size_t(j)]) & 0x3F);
        out += c;
        k += std::size_t(length);
    }
    return out;
}

const std::string kJoiner = "\u2060";

// The art of `text` as --chat CHAT sends it, and the request it was made
// from, the cell chosen.
struct ChatArt {
    std::string bytes;
    ConversionRequest request;
};

ChatArt chatArt(const std::string& text, const std::string& chat, long long limit = 0, bool keepTrailing = false)
{
    ConversionRequest request;
    request.text = text;
    request.splitLines = true;
    fitToChat(request, ChatSettings{chatChoiceOf(chat, "--chat"), limit, keepTrailing}, false);
    const Conversion conversion(testFonts(), request);
    StringSink out;
    conversion.write(out);
    return {out.take(), conversion.request()};
}

// The same art in a cell of its own, with no cap.
std::string artInCell(const std::string& text, const std::string& chat, int cell)
{
    ConversionRequest request;
    request.text = text;
    request.splitLines = true;
    fitToChat(request, ChatSettings{chatChoiceOf(chat, "--chat")}, false);
    request.chat->cap = 0;
    request.cellPixels = cell;
    StringSink out;
    Conversion(testFonts(), request).write(out);
    return out.take();
}

// A message as the chat counts it: the last row's line ending is trimmed.
long long counted(std::string bytes, MessageCount counting)
{
    if (bytes.ends_with('\n'))
        bytes.pop_back();
    return messageLength(bytes, counting);
}

}  // namespace

TEST(ChatMessage, RowsArriveTheSameAfterTheChatTrimsTheMessage)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::string ink, blank;
        bool keepTrailing;
        std::string expected;
    };
    const std::string b = "\u3000", i = "■", dot = "\u2800";
    const Case cases[] = {
        {"blank rows at both ends go, the first row is guarded, trailing blanks go",
         {"....", ".#..", "..#.", "...."}, i, b, false, kJoiner + b + i + "\n" + b + b + i + "\n"},
        {"ink at the first row's start needs no guard",
         {"#...", ".#.."}, i, b, false, i + "\n" + b + i + "\n"},
        {"a blank row between inked rows stays, empty",
         {".#", "..", "#."}, i, b, false, kJoiner + b + i + "\n\n" + i + "\n"},
        {"kept trailing blanks: every row as wide, the last guarded at its end",
         {"...", ".#.", "#..", "..."}, i, b, true, kJoiner + b + i + b + "\n" + i + b + b + kJoiner + "\n"},
        {"a blank that is no white space needs no guard",
         {"..", ".#", "#."}, "\u28FF", dot, false, dot + "\u28FF\n\u28FF\n"},
        {"kept blanks that are no white space need none either",
         {".#.", "#.."}, "\u28FF", dot, true, dot + "\u28FF" + dot + "\n\u28FF" + dot + dot + "\n"},
        {"ASCII strings are guarded as U+3000 is",
         {".#", "#."}, "##", "  ", false, kJoiner + "  ##\n##\n"},
        {"an ink string that ends in white space guards the last row",
         {"#."}, "# ", "..", false, "# " + kJoiner + "\n"},
        {"nothing inked: no message", {"...", "..."}, i, b, false, ""},
    };
    for (const Case& c : cases) {
        const std::string message = chatForm(c.rows, c.ink, c.blank, c.keepTrailing);
        EXPECT_EQ(message, c.expected) << c.what;
        // Trimmed, only the final line ending goes.
        const std::u32string sent = decoded(message);
        EXPECT_EQ(trimmed(sent), sent.empty() ? sent : sent.substr(0, sent.size() - 1)) << c.what;
    }
}

TEST(ChatMessage, AGuardTheOutputCannotHoldStopsTheRunBeforeAnyRow)
{
    EXPECT_THROW(chatForm({".#"}, "■", "\u3000", false, "ISO-8859-1"), Error);
    // No guard needed, none asked of the character set.
    EXPECT_EQ(chatForm({".#", "#."}, "#", ".", false, "ISO-8859-1"), ".#\n#\n");
}

TEST(ChatMessage, ChatsTrimWhatJavaScriptPythonAndJavaCallWhiteSpace)
{
    for (const char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U'\x1c', U'\x1f', U' ', U'\x85', U'\xa0', U'\u1680',
                             U'\u2000', U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000', U'\ufeff'})
        EXPECT_TRUE(trimmedByChats(c)) << std::hex << std::uint32_t(c);
    for (const char32_t c : {U'\u2060', U'\u200b', U'\u2800', U'\u3164', U'\u25a0', U'\u3013', U'#', U'\u180e'})
        EXPECT_FALSE(trimmedByChats(c)) << std::hex << std::uint32_t(c);
}

TEST(ChatMessage, EachAppCountsAMessageItsOwnWay)
{
    struct Case {
        std::string text;
        long long codePoints, utf16Units, xWeights;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"■\u3000\n", 3, 3, 5},
        {"ab\r\n", 4, 4, 4},
        {"\u2060", 1, 1, 2},       // past X's general punctuation
        {"\u200d\u2014", 2, 2, 2}, // within it
        {"é", 1, 1, 1},
        {"\U0001F600", 1, 2, 2},
        {"\U00020000", 1, 2, 2},
        {"\xff", 1, 1, 2},         // a malformed byte counts as U+FFFD
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageLength(c.text, MessageCount::CodePoints), c.codePoints) << c.text;
        EXPECT_EQ(messageLength(c.text, MessageCount::Utf16Units), c.utf16Units) << c.text;
        EXPECT_EQ(messageLength(c.text, MessageCount::XWeights), c.xWeights) << c.text;
    }
}

TEST(ChatMessage, ChatNamesGiveWidthsAndApps)
{
    EXPECT_EQ(chatChoiceOf("phone", "--chat").pieces, 15);
    EXPECT_EQ(chatChoiceOf("phone", "--chat").app, nullptr);
    EXPECT_EQ(chatChoiceOf("33", "--chat").pieces, 33);
    for (const ChatAppEntry& app : kChatAppTable) {
        const ChatChoice choice = chatChoiceOf(app.name, "--chat");
        EXPECT_EQ(choice.app, &app);
        EXPECT_EQ(choice.pieces, app.pieces);
        EXPECT_GT(app.cap, 0);
        // Each app's width is one a phone's or a desktop's bubble has.
        EXPECT_TRUE(app.pieces == *chatWidthNamed("phone") || app.pieces == *chatWidthNamed("desktop")) << app.name;
    }
    for (const char* wrong : {"", "Discord", "twitter", "11", "x1"})
        EXPECT_THROW(chatChoiceOf(wrong, "--chat"), Error) << wrong;
    EXPECT_EQ(messageLimitOf("1", "--limit"), 1);
    for (const char* wrong : {"", "0", "-3", "2k", "99999999999999999999"})
        EXPECT_THROW(messageLimitOf(wrong, "--limit"), Error) << wrong;
}

// For every app and texts of several kinds: the art is within the app's
// cap as the app counts, in the largest cell that is; where no cell is,
// the run fails naming the shortest art's length.
TEST(ChatMessage, EachAppsArtFitsItsCapInTheLargestCellThatFits)
{
    const std::string texts[] = {"你好", "墨韵书坊", "春眠不觉晓\n处处闻啼鸟", "Hi 你好", "一", "ＡＢ12", "龘龘龘龘龘龘"};
    for (const ChatAppEntry& app : kChatAppTable) {
        for (const std::string& text : texts) {
            const int largest = chatCell(app.pieces);
            try {
                const ChatArt art = chatArt(text, std::string(app.name));
                EXPECT_LE(counted(art.bytes, app.counting), app.cap) << app.name << " " << text;
                const int cell = art.request.cellPixels;
                EXPECT_GE(cell, kSmallestChatCell);
                if (cell < largest)
                    EXPECT_GT(counted(artInCell(text, std::string(app.name), cell + 1), app.counting), app.cap)
                        << app.name << " " << text << " in " << cell + 1;
                else
                    EXPECT_EQ(cell, largest);
            } catch (const Error& error) {
                long long shortest = -1;
                for (int cell = largest; cell >= kSmallestChatCell; --cell) {
                    const long long length = counted(artInCell(text, std::string(app.name), cell), app.counting);
                    EXPECT_GT(length, app.cap) << app.name << " " << text << " in " << cell;
                    shortest = shortest < 0 ? length : std::min(shortest, length);
                }
                EXPECT_NE(std::string(error.what()).find("it is " + std::to_string(shortest) + " " + std::string(countUnit(app.counting)) + ";"),
                          std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST(ChatMessage, ALimitBelowTheArtsLengthGivesASmallerArtAndOneAtItChangesNothing)
{
    for (const std::string text : {"墨韵书坊", "你好", "春眠不觉晓"}) {
        const ChatArt free = chatArt(text, "desktop");
        const long long length = counted(free.bytes, MessageCount::CodePoints);
        EXPECT_EQ(chatArt(text, "desktop", length).bytes, free.bytes) << text;
        EXPECT_EQ(chatArt(text, "desktop", length + 1000).bytes, free.bytes) << text;
        const ChatArt smaller = chatArt(text, "desktop", length - 1);
        EXPECT_LT(smaller.request.cellPixels, free.request.cellPixels) << text;
        EXPECT_LE(counted(smaller.bytes, MessageCount::CodePoints), length - 1) << text;
    }
    // With an app, the smaller of its cap and the limit holds, counted as
    // the app counts.
    for (const long long limit : {100000LL, 200LL}) {
        ConversionRequest request;
        fitToChat(request, ChatSettings{chatChoiceOf("x", "--chat"), limit}, false);
        EXPECT_EQ(request.chat->cap, std::min(limit, 280LL));
        EXPECT_EQ(request.chat->counting, MessageCount::XWeights);
    }
    try {
        chatArt("墨韵书坊", "desktop", 10);
        FAIL() << "ten characters hold no art";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), Error::Kind::Output);
        EXPECT_NE(std::string(error.what()).find("the --limit of 10 characters"), std::string::npos) << error.what();
    }
}

TEST(ChatMessage, AppArtKeepsItsTrailingBlanksWhenAsked)
{
    const ChatArt kept = chatArt("你好", "telegram", 0, true);
    std::size_t widest = 0, narrowest = std::string::npos;
    std::string rest = kept.bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string row = rest.substr(0, end);
        for (std::size_t at; (at = row.find(kJoiner)) != std::string::npos;)
            row.erase(at, kJoiner.size());
        widest = std::max(widest, decoded(row).size());
        narrowest = std::min(narrowest, decoded(row).size());
        rest.erase(0, end + 1);
    }
    EXPECT_EQ(widest, narrowest);
    // Telegram's 15 pieces a line: one cell of 15 pixels a band.
    EXPECT_EQ(widest, 15u);
}
