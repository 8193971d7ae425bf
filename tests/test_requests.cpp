// The three front ends fill one request: from the same inputs, the command
// line, the window and the page ask the library for the same conversion,
// and differ only where the front end itself differs.

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charart/byte_sink.h"
#include "charart/chat_width.h"
#include "charart/error.h"
#include "charart/formats.h"
#include "charart/request.h"
#include "charart/text_encoding.h"
#include "cli_options.h"
#include "cli_request.h"
#include "page_options.h"
#include "page_request.h"
#include "window_request.h"

using namespace charart;

namespace {

// The command line's request for `arguments`, its art going to a file or a
// pipe (not a terminal) in UTF-8. The window and the page have no terminal
// to ask, and write 24-bit colour where they write any.
ConversionRequest cliRequest(const std::vector<std::string>& arguments)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    const cli::Options options = cli::parseOptions(arguments);
    cli::Destination where;
    where.trueColour = true;
    return cli::requestFor(options, where, TextEncoding("UTF-8"), options.text.text);
}

}  // namespace

TEST(Requests, TheWindowAsksWhatTheCommandLineAsksWithItsPictureAndCrLf)
{
    ui::WindowInputs inputs;
    inputs.text = "墨韵书坊";
    inputs.ink = "■";
    inputs.blank = "\u3000";
    inputs.fontChoice = 5;
    inputs.sizeChoice = 0;
    inputs.ppi = 96;
    inputs.picture = "back.bmp";
    ConversionRequest expected = cliRequest({"-f", "F", "-s", "A", "--ppi", "96", "-b", "back.bmp", "--crlf", "墨韵书坊"});
    // The window's one difference: the whole text is one column, line
    // breaks and all.
    expected.splitLines = false;
    EXPECT_EQ(ui::windowRequest(inputs), expected);

    inputs.fontChoice = 7;
    inputs.sizeChoice = 3;
    inputs.ppi = 144;
    inputs.ink = "#";
    inputs.blank = ".";
    expected = cliRequest({"-f", "H", "-s", "D", "--ppi", "144", "-b", "back.bmp", "--crlf", "--fg", "#", "--bg", ".",
                           "墨韵书坊"});
    expected.splitLines = false;
    EXPECT_EQ(ui::windowRequest(inputs), expected);
}

TEST(Requests, ThePageAsksWhatTheCommandLineAsksWithItsFaceFile)
{
    struct Case {
        std::vector<std::string> cli;
        const char* format;
        const char* lineEnding;
        const char* ink;
        const char* gradient;
        const char* paper;
        int horizontal;
        int width;
    };
    const Case cases[] = {
        {{"--crlf"}, "text", "\r\n", "", "horizontal", "", 0, 0},
        {{"--format", "html", "-H", "-w", "60"}, "html", "\n", "", "horizontal", "", 1, 60},
        {{"--format", "svg", "--ink", "red,#00f", "--gradient", "vertical", "--paper", "ivory"}, "svg", "\n",
         "red,#00f", "vertical", "ivory", 0, 0},
        {{"--format", "html", "--paper", "#222", "-w", "1"}, "html", "\n", "", "horizontal", "#222", 0, 1},
        {{"--ink", "rainbow", "--gradient", "diagonal"}, "text", "\n", "rainbow", "diagonal", "", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-f", "faces/kai.ttf", "-s", "B", "--fg", "#", "--bg", "."};
        arguments.insert(arguments.end(), c.cli.begin(), c.cli.end());
        arguments.push_back("春眠\n处处");
        EXPECT_EQ(web::pageRequest("春眠\n处处", "#", ".", "faces/kai.ttf", 1, c.horizontal, c.width, c.format,
                                   c.lineEnding, c.ink, c.gradient, c.paper),
                  cliRequest(arguments))
            << c.format;
    }
}

// --chat and pixel cells are the command line's own: a chat's width is
// counted in pieces, whatever columns the fill strings take, and its cell
// fits that width unless -s chose one.
TEST(Requests, TheCommandLineAsksForChatArtInPiecesAndPixelCells)
{
    struct Case {
        std::vector<std::string> cli;
        bool horizontal;
        long long pieces;
        int cellPixels;
        int sizeChoice;
    };
    const Case cases[] = {
        {{"--chat", "phone"}, true, 15, 15, 0},
        {{"--chat", "desktop"}, true, 40, 18, 0},
        {{"--chat", "12", "--fg", "##", "--bg", "  "}, true, 12, 12, 0},
        {{"--chat", "phone", "-s", "14px"}, true, 15, 14, 0},
        {{"--chat", "desktop", "-s", "C"}, true, 40, 0, 2},
        {{"-s", "20px"}, false, 0, 20, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.cli;
        arguments.push_back("墨");
        const ConversionRequest request = cliRequest(arguments);
        ConversionRequest expected = request;
        expected.horizontal = c.horizontal;
        expected.pieces = c.pieces;
        expected.cellPixels = c.cellPixels;
        expected.sizeChoice = c.sizeChoice;
        expected.width = 0;
        EXPECT_EQ(request, expected) << arguments[0] << " " << arguments[1];
    }
    EXPECT_THROW(cliRequest({"--chat", "phone", "-w", "30", "墨"}), Error);
    EXPECT_THROW(cliRequest({"--chat", "11", "墨"}), Error);
}

// The page's chat and picture options make the request charart-cli makes
// from its own, and are refused where it refuses them.
TEST(Requests, ThePageAsksForChatsAndPicturesAsTheCommandLineDoes)
{
    struct Case {
        web::PageOptions page;
        std::vector<std::string> cli;
    };
    const Case cases[] = {
        {{.chat = "phone"}, {"--chat", "phone"}},
        {{.chat = "desktop"}, {"--chat", "desktop"}},
        {{.chat = "27"}, {"--chat", "27"}},
        {{.fit = true}, {"--fit"}},
        {{.chat = "phone", .fit = true, .threshold = "40"}, {"--chat", "phone", "--fit", "--threshold", "40"}},
        {{.fit = true, .threshold = "auto", .invert = true}, {"--fit", "--threshold", "auto", "--invert"}},
        {{.fit = true, .dither = "atkinson"}, {"--fit", "--dither", "atkinson"}},
        {{.dither = "none"}, {"--dither", "none"}},
        {{.outline = true, .invert = true}, {"--outline", "--invert"}},
        {{.chat = "phone", .fit = true, .dots = true}, {"--chat", "phone", "--fit", "--dots"}},
        {{.dots = true}, {"--dots"}},
        {{.fit = true, .levels = "auto", .brightness = "-20", .contrast = "35", .gamma = "1.5"},
         {"--fit", "--levels", "auto", "--brightness", "-20", "--contrast", "35", "--gamma", "1.5"}},
        {{.levels = "none"}, {"--levels", "none"}},
    };
    const auto picture = std::make_shared<const Bitmap>(3, 2);
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-f", "faces/kai.ttf", "-b", "back.png"};
        arguments.insert(arguments.end(), c.cli.begin(), c.cli.end());
        arguments.push_back("墨");
        ConversionRequest expected = cliRequest(arguments);
        expected.picture.clear();
        expected.pictureBitmap = picture;
        ConversionRequest request =
            web::pageRequest("墨", "■", "\u3000", "faces/kai.ttf", 0, 0, 0, "text", "\n", "", "horizontal", "", picture);
        web::addPageOptions(request, c.page);
        EXPECT_EQ(request, expected) << c.cli[0];
    }
    const auto refused = [&](web::PageOptions options, std::shared_ptr<const Bitmap> given, double width = 0) {
        ConversionRequest request =
            web::pageRequest("墨", "■", "\u3000", "a.ttf", 0, 0, width, "text", "\n", "", "horizontal", "", given);
        EXPECT_THROW(web::addPageOptions(request, options), Error);
    };
    refused({.chat = "11"}, nullptr);
    refused({.chat = "tablet"}, nullptr);
    refused({.chat = "phone"}, nullptr, 30);
    refused({.fit = true}, nullptr);
    refused({.invert = true}, nullptr);
    refused({.threshold = "101"}, picture);
    refused({.threshold = "x"}, picture);
    refused({.dither = "sierra"}, picture);
    refused({.threshold = "50", .dither = "ordered"}, picture);
    refused({.dither = "ordered", .outline = true}, picture);
    refused({.gamma = "2"}, nullptr);
    refused({.gamma = "0.05"}, picture);
    refused({.gamma = "1e1"}, picture);
    refused({.brightness = "101"}, picture);
    refused({.contrast = "-101"}, picture);
    refused({.levels = "max"}, picture);
}

// --chat names a width in full-width characters, or in braille characters
// with --dots, which count twice the pieces a column.
TEST(Requests, DotsCountBrailleCharacters)
{
    const ConversionRequest phone = cliRequest({"--chat", "phone", "--dots", "墨"});
    EXPECT_TRUE(phone.dots);
    EXPECT_EQ(phone.pieces, kBrailleChatWidthTable[0].pieces);
    EXPECT_EQ(cliRequest({"--chat", "phone", "墨"}).pieces, kChatWidthTable[0].pieces);
    EXPECT_EQ(cliRequest({"--chat", "30", "--dots", "墨"}).pieces, 30);
    EXPECT_THROW(cliRequest({"--dots", "--fg", "#", "墨"}), Error);
    ConversionRequest ramp = cliRequest({"--dots", "墨"});
    ramp.tones = {"＋"};
    EXPECT_FALSE(requestProblem(ramp).empty());
}

// A terminal's default pair is 〓 and U+3000, which line up there and in a
// chat; fill strings chosen, or a file, keep what was asked for.
TEST(Requests, ATerminalGetsTheGetaMarkAndTheIdeographicSpace)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    cli::Destination terminal;
    terminal.terminal = true;
    const auto fills = [&](const std::vector<std::string>& arguments, const cli::Destination& where) {
        const cli::Options options = cli::parseOptions(arguments);
        const ConversionRequest request = cli::requestFor(options, where, TextEncoding("UTF-8"), options.text.text);
        return request.ink + "|" + request.blank;
    };
    EXPECT_EQ(fills({"墨"}, terminal), "\u3013|\u3000");
    EXPECT_EQ(fills({"墨"}, cli::Destination{}), "■|\u3000");
    EXPECT_EQ(fills({"--fg", "■", "墨"}, terminal), "■|\u3000");
    EXPECT_EQ(fills({"--format", "text", "墨"}, terminal), "■|\u3000");
}

// The page names its faces one file a line, the rest standing in for the
// first in order, and draws on a picture it decoded itself as the command
// line draws on one it reads; the ink takes the picture's colours only
// when there is one.
TEST(Requests, ThePageNamesItsFallbackFacesAndHandsOverItsPicture)
{
    ConversionRequest expected = cliRequest({"-f", "fonts/kai/c0.ttf", "--format", "html", "--ink", "picture",
                                             "-b", "back.png", "墨"});
    expected.picture.clear();
    expected.fallbackFiles = {{"fonts/kai/g5.ttf", 0}, {"fonts/song/c0.ttf", 0}};
    expected.pictureBitmap = std::make_shared<const Bitmap>(3, 2);
    EXPECT_EQ(web::pageRequest("墨", "■", "\u3000", "fonts/kai/c0.ttf\nfonts/kai/g5.ttf\n\nfonts/song/c0.ttf\n", 0, 0,
                               0, "html", "\n", "picture", "horizontal", "", expected.pictureBitmap),
              expected);
    EXPECT_THROW(web::pageRequest("墨", "■", "\u3000", "fonts/kai/c0.ttf", 0, 0, 0, "html", "\n", "picture",
                                  "horizontal", ""),
                 Error);
    // A width past what a long long holds is no limit, as on the command line.
    EXPECT_EQ(web::pageRequest("墨", "■", "\u3000", "a.ttf", 0, 0, 1e30, "text", "\n", "", "horizontal", "").width,
              std::numeric_limits<long long>::max());
}

// The page hands its strings over with their length: a NUL (from a shared
// link's %00) is one of the text's characters, as in a text piped to the
// command line, not the end of it.
TEST(Requests, ThePageKeepsAWholeTextWithANul)
{
    const std::string_view text("a\0b", 3);
    const ConversionRequest request =
        web::pageRequest(text, "#", ".", "a.ttf", 0, 0, 0, "text", "\n", "", "horizontal", "");
    EXPECT_EQ(request.text, std::string(text));
    EXPECT_EQ(request.ink, "#");
    EXPECT_EQ(request.blank, ".");
}

TEST(Requests, ThePageRefusesWhatTheTablesDoNotName)
{
    EXPECT_THROW(web::pageRequest("墨", "#", ".", "a.ttf", 0, 0, 0, "pixels", "\n", "", "horizontal", ""), Error);
    EXPECT_THROW(web::pageRequest("墨", "#", ".", "a.ttf", 4, 0, 0, "text", "\n", "", "horizontal", ""), Error);
}

TEST(Requests, FillStringsHoldNoControlsOnAnyFrontEnd)
{
    // C0, DEL and C1 are refused, naming the option the user gave; format
    // characters and anything else that shows are fill strings.
    const struct {
        const char* fill;
        const char* code;  // the control named, or none
    } cases[] = {{"\x1b[2J", "U+001B"}, {"\t", "U+0009"}, {"a\x01", "U+0001"}, {"\x7f", "U+007F"},
                 {"\u0085", "U+0085"}, {"\u009b", "U+009B"}, {"■", nullptr}, {"\u200b■", nullptr},
                 {"\u202e\u3000", nullptr}, {"\ufeff#", nullptr}, {"\xff", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        const std::string problem = fillStringProblem(c.fill, "--bg");
        if (!c.code) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_TRUE(problem.starts_with("--bg holds the control character " + std::string(c.code))) << problem;
        const auto refusal = [](auto convert) {
            try {
                convert();
            } catch (const Error& e) {
                return std::string(e.what());
            }
            return std::string();
        };
        EXPECT_EQ(refusal([&] { cliRequest({"--fg", c.fill, "墨"}); }), fillStringProblem(c.fill, "--fg"));
        EXPECT_EQ(refusal([&] { cliRequest({"--bg", c.fill, "墨"}); }), problem);
        EXPECT_EQ(refusal([&] { cliRequest({"--ramp", std::string("#,") + c.fill + ",.", "墨"}); }),
                  fillStringProblem(c.fill, "--ramp"));
        EXPECT_EQ(refusal([&] { cliRequest({"--ramp", std::string(c.fill) + ",.", "墨"}); }),
                  fillStringProblem(c.fill, "--ramp"));
        EXPECT_EQ(refusal([&] { web::pageRequest("墨", c.fill, ".", "a.ttf", 0, 0, 0, "text", "\n", "", "horizontal", ""); }),
                  fillStringProblem(c.fill, "--fg"));
        EXPECT_EQ(refusal([&] { web::pageRequest("墨", "#", c.fill, "a.ttf", 0, 0, 0, "text", "\n", "", "horizontal", ""); }),
                  problem);
        ui::WindowInputs window;
        window.text = "墨";
        window.ink = c.fill;
        window.blank = ".";
        EXPECT_EQ(refusal([&] { ui::windowRequest(window); }), fillStringProblem(c.fill, "前景字符"));
        window.ink = "#";
        window.blank = c.fill;
        EXPECT_EQ(refusal([&] { ui::windowRequest(window); }), fillStringProblem(c.fill, "背景字符"));
    }
    // A ramp's strings that are not UTF-8 are the ramp's, not --fg's.
    try {
        cliRequest({"--ramp", "\xff,\xfe", "墨"});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("--ramp is not valid UTF-8")) << e.what();
    }
}

TEST(Requests, InvisibleFormatCharactersTakeNoColumnInAChat)
{
    // As glibc's wcwidth() counts them: bidi controls, zero-width
    // characters and the byte order mark none; the visible ones their width.
    EXPECT_EQ(chatColumns("\u202e■"), 2);
    EXPECT_EQ(chatColumns("\ufeff\u200b\u2066\u2069■"), 2);
    EXPECT_EQ(chatColumns("\U000E0001\U000E0041#"), 1);
    EXPECT_EQ(chatColumns("\u0600"), 2);
    EXPECT_EQ(rampProblem(std::vector<std::string>{"\u202e■", "\u3000"}, "--ramp"), "");
}

// Every writer writes into a buffer in memory as it writes into a file.
TEST(Requests, WritersWriteIntoAByteBuffer)
{
    ArtStyle style;
    style.ink = "#";
    style.blank = ".";
    style.lineEnding = "\r\n";
    style.size = {2, 3};
    const std::uint8_t bits[] = {0b101};
    for (const FormatEntry& entry : kFormatTable) {
        StringSink out;
        const auto writer = makeArtWriter(entry.format, style, out);
        writer->row(MaskRow(bits, 3, kBlack));
        writer->row(MaskRow(bits, 3, kBlack));
        writer->finish();
        EXPECT_FALSE(out.bytes().empty()) << entry.name;
        if (entry.format == ArtFormat::Text) {
            EXPECT_EQ(out.bytes(), "#.#\r\n#.#\r\n");
        }
    }
}
