// The three front ends fill one request: from the same inputs, the command
// line, the window and the page ask the library for the same conversion,
// and differ only where the front end itself differs.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "charart/byte_sink.h"
#include "charart/error.h"
#include "charart/formats.h"
#include "charart/request.h"
#include "charart/text_encoding.h"
#include "cli_options.h"
#include "cli_request.h"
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

TEST(Requests, ThePageRefusesWhatTheTablesDoNotName)
{
    EXPECT_THROW(web::pageRequest("墨", "#", ".", "a.ttf", 0, 0, 0, "pixels", "\n", "", "horizontal", ""), Error);
    EXPECT_THROW(web::pageRequest("墨", "#", ".", "a.ttf", 4, 0, 0, "text", "\n", "", "horizontal", ""), Error);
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
