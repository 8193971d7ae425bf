// Inputs a user or a damaged file can throw at the command line: each ends
// in a clear error or a correct result, with memory bounded by the output.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "charart/text_encoding.h"

using namespace charart::testing;

namespace {

constexpr long kMemoryBoundKilobytes = 96 * 1024;

// A font collection of Debian's fonts-arphic-ukai, four faces.
constexpr const char* kUKai = "/usr/share/fonts/truetype/arphic/ukai.ttc";

// Sanitizer runtimes add shadow memory and quarantine, so peaks mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

TEST(HostileInput, MillionCharacterTextStreamsInBoundedMemory)
{
    TestFolder folder;
    std::string text;
    for (int i = 0; i < 250000; ++i)
        text += "墨韵书坊";
    // Empty fill strings keep the output to one line ending per row.
    const CliResult r = runCli(folder.path(), {"--fg", "", "--bg", ""}, text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 1000000u * 18);
    EXPECT_EQ(r.out.find_first_not_of('\n'), std::string::npos);
    if (!kSanitized) {
        EXPECT_LT(r.peakKilobytes, kMemoryBoundKilobytes);
    }
}

TEST(HostileInput, LongFillStringsAreCopiedWhole)
{
    TestFolder folder;
    const std::string ink(100000, '#');
    const std::string blank(100000, '.');
    const CliResult r = runCli(folder.path(), {"--fg", ink, "--bg", blank, "墨"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 18u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 18u * 100000);
        for (std::size_t piece = 0; piece < 18; ++piece)
            EXPECT_TRUE(row.compare(piece * 100000, 100000, ink) == 0 ||
                        row.compare(piece * 100000, 100000, blank) == 0);
    }
}

TEST(HostileInput, EmptyAndBlankTextGiveBlankArt)
{
    TestFolder folder;
    EXPECT_EQ(runCli(folder.path(), {}, "").out, "");
    EXPECT_EQ(runCli(folder.path(), {}, "\n\r\n").out, "");
    // Two lines of one unit each (two spaces; a space and a tab) with nothing to ink.
    const CliResult r = runCli(folder.path(), {"--fg", "#", "--bg", "."}, "  \n \t");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    EXPECT_EQ(rows.size(), 18u);
    for (const auto& row : rows)
        EXPECT_EQ(row, std::string(36, '.'));
}

TEST(HostileInput, TextsThatOnceBrokeTheLayoutDrawAsTheyShould)
{
    TestFolder folder;
    const std::filesystem::path bad = std::filesystem::path(CHARART_TEST_DATA) / "bad";
    const std::vector<std::string> plain = {"-H", "--fg", "#", "--bg", "."};

    // Isolates nested 100 deep around "abc שלום", past what the bidi
    // algorithm's library keeps: the words still draw.
    const std::string nested = slurp(bad / "bidi-isolates-nested-100-deep.txt");
    CliResult r = runCli(folder.path(), plain, nested);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find('#'), std::string::npos);

    // Controls of every kind keep their cells and draw nothing.
    r = runCli(folder.path(), plain, slurp(bad / "controls-in-blank-text.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find_first_not_of(".\n"), std::string::npos) << r.out;

    // A letter under 10,000 accents, and under 100,000: clusters of at most
    // 31 characters, each drawn in a cell of its own.
    const std::string marks = slurp(bad / "cluster-of-10000-marks.txt");
    for (int times : {1, 10}) {
        std::string text = marks;
        for (int k = 1; k < times; ++k)
            text += marks.substr(1);
        r = runCli(folder.path(), plain, text);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t characters = 1 + std::size_t(times) * 10000;
        const auto rows = lines(r.out);
        ASSERT_EQ(rows.size(), 18u);
        EXPECT_EQ(rows[0].size(), (characters + 30) / 31 * 18) << times;
    }
}

TEST(HostileInput, ControlsInATextReachNoTerminal)
{
    TestFolder folder;
    const std::string text = slurp(std::filesystem::path(CHARART_TEST_DATA) / "bad" / "controls-in-blank-text.txt");
    const CliResult r = runCliInTerminal(folder.path(), {"--fg", "#", "--bg", ".", "墨" + text}, 80);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find('#'), std::string::npos);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
}

TEST(HostileInput, OptionsThatOnceSlippedThroughAreCaughtOnATerminal)
{
    TestFolder folder;
    const std::filesystem::path bad = std::filesystem::path(CHARART_TEST_DATA) / "bad";
    const auto terminal = [&](const std::vector<std::string>& arguments) {
        return runCliInTerminal(folder.path(), arguments, 80);
    };
    const std::string usageTail =
        "\nUsage: charart-cli [-H] [-w COLUMNS] [OPTIONS] [TEXT...]\nTry 'charart-cli --help' for more information.\n";

    // A terminal escape in a ramp never reaches the art.
    CliResult r = terminal({"--ramp", slurp(bad / "ramp-with-terminal-escape.txt"), "墨"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "charart-cli: --ramp holds the control character U+001B: a fill string takes characters that "
                     "show, not ones a terminal or a chat acts on" + usageTail);

    // A ramp that is not UTF-8 is named as the ramp.
    r = terminal({"--ramp", slurp(bad / "ramp-not-utf8.txt"), "墨"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "charart-cli: --ramp is not valid UTF-8 at byte offset 0" + usageTail);

    // A right-to-left override in a file name is written out, so the name
    // does not read backwards; in every option that names a file.
    const std::string name = slurp(bad / "name-with-right-to-left-override.txt");
    for (const char* option : {"-b", "-f", "-o"}) {
        SCOPED_TRACE(option);
        r = terminal({option, name, "墨"});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("\"/nonexist/U+202Etxt.gpj\""), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("\u202e"), std::string::npos);
    }

    // A size that makes rows wider than the chat: the art, and a warning.
    std::vector<std::string> arguments;
    const std::string words = slurp(bad / "chat-narrower-than-the-size.args");
    for (std::size_t start = 0; start < words.size();) {
        const std::size_t end = words.find('\n', start);
        arguments.push_back(words.substr(start, end - start));
        start = end + 1;
    }
    r = terminal(arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out, "");
    EXPECT_EQ(r.err, "charart-cli: warning: the rows are 400 pieces wide, wider than the chat's 12, so the chat "
                     "will break them; choose a smaller size, or leave the size to the chat\n");

    // Braille art holds two pieces a character: a chat's width in braille
    // characters is no cause for that warning.
    r = terminal({"--dots", "--chat", "phone", "墨韵"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(HostileInput, DamagedHeadersFailAtOnceOrLoad)
{
    TestFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::string message;
    };
    const auto tooLarge = [](const std::string& size) {
        return ", a " + size + " bitmap, is larger than the 64-megapixel limit\n";
    };
    const std::string notValid = " is not a valid BMP picture: its headers are damaged\n";
    const Case cases[] = {
        {"huge.bmp", infoBitmapHeader(0x7FFFFFFF, 0x7FFFFFFF, 32), 1, tooLarge("2147483647×2147483647")},
        {"tall.bmp", infoBitmapHeader(1, -0x7FFFFFFF, 1), 1, tooLarge("1×2147483647")},
        {"square.bmp", infoBitmapHeader(20000, 20000, 24), 1, tooLarge("20000×20000")},
        {"zerowidth.bmp", infoBitmapHeader(0, 10, 24), 1, notValid},
        {"zeroheight.bmp", infoBitmapHeader(10, 0, 24), 1, notValid},
        {"negativewidth.bmp", infoBitmapHeader(-10, 10, 24), 1, notValid},
        // A palette claiming four billion colours, cut short where the pixels start.
        {"palette.bmp", infoBitmapHeader(2, 2, 8, 54, 0, 0xFFFFFFFF), 0, ""},
        {"palette-end.bmp", infoBitmapHeader(2, 2, 8, 0, 0, 0xFFFFFFFF), 1, " is not a valid BMP picture: it is cut short\n"},
        // Pixel data said to start far past the end of the file.
        {"offset.bmp", infoBitmapHeader(2, 2, 24, 0xFFFFFFF0) + std::string(16, '\0'), 0, ""},
        // RLE8 runs and deltas reaching past the rows and the file.
        {"rle.bmp", infoBitmapHeader(4, 2, 8, 54 + 8, 1, 2) + std::string(8, '\0') + "\xff\x01\x00\x02\xff\xff\xff\x01",
         0, ""},
    };
    for (const Case& c : cases) {
        spit(folder.path() / c.name, c.bytes);
        const CliResult r = runCli(folder.path(), {"-b", c.name, "--fg", "#", "--bg", ".", "墨"});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.message.empty() ? "" : "charart-cli: \"" + std::string(c.name) + "\"" + c.message) << c.name;
        EXPECT_EQ(r.out.empty(), c.status != 0) << c.name;
        if (!kSanitized) {
            EXPECT_LT(r.peakKilobytes, kMemoryBoundKilobytes) << c.name;
        }
    }
}

// Under an ISO-8859-1 locale, messages are in ISO-8859-1: what it cannot
// hold is written as its code point, and a byte the command line gave is
// kept where it is a character there and written out where it is a
// control. The locale is made in the test's own folder, where localedef
// can make it.
TEST(HostileInput, MessagesAreInTheLocalesCharacterSet)
{
    TestFolder folder;
    const std::string locales = (folder.path() / "locales").string();
    std::filesystem::create_directories(locales);
    const std::string make = "localedef -i en_US -f ISO-8859-1 '" + locales + "/en_US.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale here (the locales package is missing)";
    const std::vector<std::string> latin1 = {"LOCPATH=" + locales, "LC_ALL=en_US.ISO-8859-1"};
    const std::string choices = ": use A-D or 12, 16, 20 or 28";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        // The default ink, ■, is not in the output's set, nor in the locale's.
        {"a character the locale lacks", {"--encoding", "latin1", "--bg", " ", "x"},
         "charart-cli: the ink string \"U+25A0\" cannot be written in latin1; choose another string or "
         "--encoding\n"},
        // é as the shell gives it in this locale: one byte, 0xE9.
        {"a Latin-1 letter from the command line", {"-s", "\xe9"}, "charart-cli: invalid size '\xe9'" + choices + "\n"},
        // 0x85 is NEL, a control, in ISO-8859-1.
        {"a C1 control from the command line", {"-s", "\x85"}, "charart-cli: invalid size '\\x85'" + choices + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(folder.path(), c.arguments, "", StandardInput::File, {latin1});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }
}

// Failures of the surroundings rather than of the text: each ends at once
// with one line on standard error and nothing on standard output.
TEST(HostileInput, UnusableSurroundingsFailInOneLine)
{
    TestFolder folder;
    const std::string here = folder.path().string();
    ASSERT_EQ(mkfifo((folder.path() / "fifo.bmp").c_str(), 0600), 0);
    spit(folder.path() / "empty.bmp", "");
    std::string hundred;
    for (int i = 0; i < 25; ++i)
        hundred += "墨韵书坊";
    std::string hugeText;  // at size D, just past what a BMP file can hold
    for (int i = 0; i < 894785; ++i)
        hugeText += "墨";
    std::filesystem::create_directories(folder.path() / "no-fonts");
    spit(folder.path() / "no-fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + here +
                                              "/no-fonts</dir><cachedir>" + here + "/cache</cachedir></fontconfig>\n");
    spit(folder.path() / "not-a-font.ttf", "OTTO, or so it claims");
    ASSERT_EQ(mkfifo((folder.path() / "fifo.ttf").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder.path() / "fifo.conf").c_str(), 0600), 0);
    const std::string noFonts = "FONTCONFIG_FILE=" + here + "/no-fonts.conf";
    const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        StandardInput kind;
        int status;
        std::string firstLine;  // of standard error
        std::vector<std::string> environment = {};
        CliStdout stdoutTo = CliStdout::File;
    };
    const Case cases[] = {
        // Nothing writes to the FIFO, so waiting would be for ever.
        {"a FIFO with no writer", {"-b", "fifo.bmp", "墨"}, "", StandardInput::File, 1,
         "charart-cli: \"fifo.bmp\": cannot open: No such device or address"},
        {"standard input a directory", {}, "", StandardInput::Directory, 1,
         "charart-cli: cannot read standard input: Is a directory"},
        {"standard input closed", {}, "", StandardInput::Closed, 1,
         "charart-cli: cannot read standard input: Bad file descriptor"},
        // Neither PNG nor BMP can hold a picture without pixels.
        {"empty text saved as PNG", {"--image", "e.png", ""}, "", StandardInput::File, 1,
         "charart-cli: \"e.png\": cannot create: the picture is empty, and an empty picture cannot be saved"},
        {"empty bitmap saved as BMP", {"-b", "empty.bmp", "--image", "e.bmp", "墨"}, "", StandardInput::File, 1,
         "charart-cli: \"e.bmp\": cannot create: the picture is empty, and an empty picture cannot be saved"},
        // 894,785 units of 40 rows of 40 pixels: 54 + 120 × 35,791,400 bytes.
        {"BMP past 4 GiB", {"-s", "D", "--image", "huge.bmp"}, hugeText, StandardInput::File, 1,
         "charart-cli: \"huge.bmp\": cannot create: a 40 x 35791400 picture is too large for BMP, which stops "
         "at 4 GiB; save it as PNG"},
        // Control characters in a path or a value are shown, not obeyed.
        {"escape and line break in a path", {"-b", "a\x1b[2J\nb.bmp", "墨"}, "", StandardInput::File, 1,
         "charart-cli: \"a\\x1b[2J\\nb.bmp\": cannot open: No such file or directory"},
        {"escape in an option", {"--\x1b]0;owned\x07"}, "", StandardInput::File, 2,
         "charart-cli: unknown option '--\\x1b]0;owned\\x07'"},
        {"tab and delete in a size", {"-s", "\t\x7f"}, "", StandardInput::File, 2,
         "charart-cli: invalid size '\\t\\x7f': use A-D or 12, 16, 20 or 28"},
        // Text that is not in its character set is refused where it goes wrong,
        // UTF-8 (checked, not converted) as any other.
        {"a stray byte in UTF-8 input", {"--format", "svg"}, "墨\xff", StandardInput::File, 2,
         "charart-cli: standard input is not valid UTF-8 at byte offset 3"},
        {"an overlong form in UTF-8 input", {"--format", "html"}, "a\xc0\x80", StandardInput::Pipe, 2,
         "charart-cli: standard input is not valid UTF-8 at byte offset 1"},
        {"a stray byte in the text", {"墨\xe5\xa2"}, "", StandardInput::File, 2,
         "charart-cli: the text is not valid UTF-8 at byte offset 3"},
        {"GBK input cut short", {"--encoding", "gbk"}, "\xc4\xab\xd4", StandardInput::File, 2,
         "charart-cli: standard input is not valid gbk at byte offset 2"},
        // Whatever --encoding the output is in, messages are in the locale's.
        {"a message under --encoding UTF-16", {"--encoding", "UTF-16", "--image", "/nonexistent/墨.bmp", "墨"}, "",
         StandardInput::File, 1, "charart-cli: \"/nonexistent/墨.bmp\": cannot create: No such file or directory"},
        // The font table's names are Chinese, which Latin-1 cannot hold.
        {"font list in an encoding without the names", {"--list-fonts", "--encoding", "latin1"}, "",
         StandardInput::File, 1, "charart-cli: output is not valid latin1"},
        {"no face at all", {"墨"}, "", StandardInput::File, 1,
         "charart-cli: no font to draw with: fontconfig lists no face that opens", {noFonts}},
        // A font configuration that is no file would be read for ever, or waited for.
        {"font configuration a device", {"墨"}, "", StandardInput::File, 1,
         "charart-cli: \"/dev/zero\": cannot read the font configuration: it is not a regular file",
         {"CHARART_FONT_CONFIG=/dev/zero"}},
        {"font configuration a FIFO", {"-f", "B", "墨"}, "", StandardInput::File, 1,
         "charart-cli: \"fifo.conf\": cannot read the font configuration: it is not a regular file",
         {"CHARART_FONT_CONFIG=fifo.conf"}},
        {"fontconfig's file a device", {"墨"}, "", StandardInput::File, 1,
         "charart-cli: \"/dev/zero\": cannot read the font configuration: it is not a regular file",
         {"FONTCONFIG_FILE=/dev/zero"}},
        {"fontconfig's file a device in its path", {"--list-fonts"}, "", StandardInput::File, 1,
         "charart-cli: \"/dev/zero\": cannot read the font configuration: it is not a regular file",
         {"FONTCONFIG_PATH=/dev", "FONTCONFIG_FILE=zero"}},
        {"no font configuration, with a font file", {"-f", dejaVu, "x"}, "", StandardInput::File, 1,
         "charart-cli: \"/nonexistent.conf\": cannot read the font configuration: No such file or directory",
         {"CHARART_FONT_CONFIG=/nonexistent.conf"}},
        {"a font file that is not there", {"-f", "missing.ttf", "墨"}, "", StandardInput::File, 2,
         "charart-cli: \"missing.ttf\": cannot use as a font: No such file or directory"},
        {"a font file that is no font", {"-f", "./not-a-font.ttf", "墨"}, "", StandardInput::File, 2,
         "charart-cli: \"./not-a-font.ttf\" is not a font file FreeType can read"},
        {"a font FIFO, which is never waited for", {"-f", "fifo.ttf", "墨"}, "", StandardInput::File, 2,
         "charart-cli: \"fifo.ttf\": cannot use as a font: it is not a regular file"},
        {"a face past the end of a collection", {"-f", std::string(kUKai) + ":9", "墨"}, "", StandardInput::File, 2,
         "charart-cli: \"" + std::string(kUKai) + "\" has faces 0 to 3, not 9"},
        {"a negative face index", {"-f", std::string(kUKai) + ":-1", "墨"}, "", StandardInput::File, 2,
         "charart-cli: invalid face index '-1': use a number from 0 for the face in the collection"},
        {"a signed face index", {"-f", std::string(kUKai) + ":+1", "墨"}, "", StandardInput::File, 2,
         "charart-cli: invalid face index '+1': use a number from 0 for the face in the collection"},
        {"a face index past int", {"-f", "wqy-zenhei.ttc:4294967296", "墨"}, "", StandardInput::File, 2,
         "charart-cli: invalid face index '4294967296': use a number from 0 for the face in the collection"},
        {"no face index after the colon", {"-f", "./x.ttc:", "墨"}, "", StandardInput::File, 2,
         "charart-cli: invalid face index '': use a number from 0 for the face in the collection"},
        // Every output is checked before the first row: the image path, the
        // output file, and whether the output can hold the fill strings.
        {"image path in no folder", {"--image", "/nonexistent/x.bmp", hundred}, "", StandardInput::File, 1,
         "charart-cli: \"/nonexistent/x.bmp\": cannot create: No such file or directory"},
        {"fill string the output cannot hold", {"--encoding", "latin1", "--bg", " ", hundred}, "",
         StandardInput::File, 1,
         "charart-cli: the ink string \"■\" cannot be written in latin1; choose another string or --encoding"},
        // Information that cannot be written is an error too.
        {"--help to a full disk", {"--help"}, "", StandardInput::File, 1,
         "charart-cli: cannot write to standard output: No space left on device", {}, CliStdout::DevFull},
        {"--version to a closed output", {"--version"}, "", StandardInput::File, 1,
         "charart-cli: cannot write to standard output: Bad file descriptor", {}, CliStdout::Closed},
        {"--list-fonts to a full disk", {"--list-fonts"}, "", StandardInput::File, 1,
         "charart-cli: cannot write to standard output: No space left on device", {}, CliStdout::DevFull},
        {"--list-fonts to a closed output", {"--list-fonts"}, "", StandardInput::File, 1,
         "charart-cli: cannot write to standard output: Bad file descriptor", {}, CliStdout::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(folder.path(), c.arguments, c.input, c.kind, {c.environment, 0, c.stdoutTo});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
        EXPECT_EQ(r.out, "");
    }
    for (const char* image : {"e.png", "e.bmp", "huge.bmp"})
        EXPECT_FALSE(std::filesystem::exists(folder.path() / image)) << image;
}

// `-b /dev/stdin` fed by a pipe reads the bitmap as from a file, however
// the pipe cuts it up; and a picture taller than libpng's default limit of
// a million rows is saved whole.
TEST(HostileInput, BitmapFromAPipeAndTallPng)
{
    TestFolder folder;
    constexpr int kTall = 1000001;
    std::string tall = infoBitmapHeader(1, kTall, 24);
    for (int y = 0; y < kTall; ++y)
        tall += std::string("\xff\xff\xff\x00", 4);
    spit(folder.path() / "tall.bmp", tall);

    const std::vector<std::string> common = {"--fg", "#", "--bg", ".", "--image", "out.png", "墨"};
    auto withBackground = [&](const std::string& path) {
        std::vector<std::string> arguments = {"-b", path};
        arguments.insert(arguments.end(), common.begin(), common.end());
        return arguments;
    };
    const CliResult fromFile = runCli(folder.path(), withBackground("tall.bmp"));
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const std::string fileImage = slurp(folder.path() / "out.png");
    // The PNG header's height, big-endian after the signature and IHDR's tag.
    ASSERT_GE(fileImage.size(), 24u);
    EXPECT_EQ(fileImage.substr(16, 8), std::string("\0\0\0\1\0\x0f\x42\x41", 8));

    const CliResult fromPipe = runCli(folder.path(), withBackground("/dev/stdin"), tall, StandardInput::Pipe);
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.err, "");
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(slurp(folder.path() / "out.png"), fileImage);
}

// Under a fontconfig configuration with no font folder, the list says so
// for every choice, and still says how to use a font file.
TEST(HostileInput, NoFaceAtAllIsSaidInTheFontList)
{
    TestFolder folder;
    const std::string here = folder.path().string();
    spit(folder.path() / "no-fonts.conf",
         "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + here + "/cache</cachedir></fontconfig>\n");
    const CliResult r = runCli(folder.path(), {"--list-fonts"}, "", StandardInput::File,
                               {{"FONTCONFIG_FILE=" + here + "/no-fonts.conf"}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 9u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NE(rows[i].find("\t(no face)"), std::string::npos) << rows[i];
    EXPECT_EQ(rows[8].find("Any font file: -f FILE[:INDEX]"), 0u);
}

// An animated WebP of 94 bytes whose canvas is 8192 × 8192 takes one
// picture's memory, 256 MiB: its first frame is decoded in place, where the
// animation decoder kept two more canvases and needed 792 MB.
TEST(HostileInput, AHugeAnimationCanvasTakesOnePicturesMemory)
{
    if (kSanitized)
        GTEST_SKIP() << "sanitizer runtimes reserve more address space than any limit here";
    TestFolder folder;
    const std::string file = std::string(CHARART_TEST_DATA) + "/bad/webp-animation-huge-canvas.webp";
    const CliResult r =
        runCli(folder.path(), {"--fit", "-w", "40", "-b", file, ""}, "", StandardInput::File, {{}, 360LL << 20});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Whatever the address space runs out in (fontconfig, FreeType, reading
// the face file, the program's own buffers), the run either draws exactly
// what it draws without a limit or says "out of memory"; never a crash,
// never other glyphs. fontconfig itself may crash on a failed allocation,
// so the program hands it control only with room to spare: how many fonts
// are installed, or whether their caches were just made, changes which
// limits succeed, never whether a run crashes.
TEST(HostileInput, ASmallAddressSpaceEndsInOutOfMemory)
{
    if (kSanitized)
        GTEST_SKIP() << "sanitizer runtimes reserve more address space than any limit here";
    TestFolder folder;
    // fontconfig that cannot read a font folder for want of memory caches it
    // as holding no fonts; those caches stay in this test's folder.
    const std::string home = folder.path().string();
    const std::vector<std::string> ownCaches = {"HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache"};
    for (const char* font : {"F", "G"}) {
        const std::vector<std::string> arguments = {"-f", font, "--fg", "#", "--bg", ".", "墨韵书坊Ok"};
        const CliResult free = runCli(folder.path(), arguments, "", StandardInput::File, {ownCaches});
        ASSERT_EQ(free.status, 0) << free.err;
        int failed = 0;
        for (long long megabytes = 6; megabytes <= 48; megabytes += 2) {
            SCOPED_TRACE(std::string(font) + ", " + std::to_string(megabytes) + " MiB");
            const CliResult r = runCli(folder.path(), arguments, "", StandardInput::File,
                                       {ownCaches, megabytes << 20});
            if (r.status == 127)
                continue;  // too little to load the program's libraries at all
            if (r.status == 0) {
                EXPECT_EQ(r.out, free.out);
                EXPECT_EQ(r.err, "");
            } else {
                ++failed;
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "charart-cli: out of memory\n");
                EXPECT_EQ(r.out, "");
            }
        }
        EXPECT_GT(failed, 0) << "no limit was tight enough to matter";
    }
}

// Line breaks are looked for in the decoded text: in UTF-16 and UTF-32 the
// byte 0x0A is often half of a character, as in 上 (U+4E0A).
TEST(HostileInput, StandardInputIsDecodedBeforeItsLinesAreSplit)
{
    TestFolder folder;
    const auto run = [&](const std::string& encoding, std::vector<std::string> arguments, const std::string& input) {
        arguments.insert(arguments.begin(), {"--encoding", encoding});
        const CliResult r = runCli(folder.path(), arguments, input);
        EXPECT_EQ(r.status, 0) << encoding << ": " << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    };
    struct Case {
        std::string encoding;
        std::string shang;  // 上
        std::string xia;    // 下
        std::string lf;
        std::string cr;
        std::string bom;    // U+FEFF
    };
    const Case cases[] = {
        {"UTF-16LE", std::string("\x0a\x4e", 2), std::string("\x0b\x4e", 2), std::string("\n\0", 2),
         std::string("\r\0", 2), "\xff\xfe"},
        {"UTF-16BE", std::string("\x4e\x0a", 2), std::string("\x4e\x0b", 2), std::string("\0\n", 2),
         std::string("\0\r", 2), "\xfe\xff"},
        {"UTF-32LE", std::string("\x0a\x4e\0\0", 4), std::string("\x0b\x4e\0\0", 4), std::string("\n\0\0\0", 4),
         std::string("\r\0\0\0", 4), std::string("\xff\xfe\0\0", 4)},
        {"UTF-8", "上", "下", "\n", "\r", "\xef\xbb\xbf"},
    };
    for (const Case& c : cases) {
        // 上 alone, and with a final line break that makes no line.
        const std::string oneLine = run(c.encoding, {}, c.shang);
        EXPECT_FALSE(oneLine.empty()) << c.encoding;
        EXPECT_EQ(run(c.encoding, {}, c.shang + c.lf), oneLine) << c.encoding;
        // A byte order mark in front, as Windows editors save, is no character.
        EXPECT_EQ(run(c.encoding, {}, c.bom + c.shang), oneLine) << c.encoding;
        // Two lines, however they are broken; laid as bands they make the
        // column of 上下.
        const std::string twoLines = run(c.encoding, {}, c.shang + c.lf + c.xia + c.lf);
        EXPECT_EQ(run(c.encoding, {}, c.shang + c.cr + c.lf + c.xia), twoLines) << c.encoding;
        EXPECT_EQ(run(c.encoding, {}, c.shang + c.cr + c.xia + c.cr), twoLines) << c.encoding;
        EXPECT_EQ(run(c.encoding, {"-H"}, c.shang + c.lf + c.xia), run(c.encoding, {}, c.shang + c.xia)) << c.encoding;
        EXPECT_NE(twoLines, run(c.encoding, {}, c.shang + c.xia)) << c.encoding;
    }
}

namespace {

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// A run that fails writes nothing to standard output, and leaves every file
// it was to write as it was, with no temporary file beside it.
TEST(HostileInput, FailedRunsLeaveNoTraceInTheirOutputs)
{
    TestFolder folder;
    const auto& dir = folder.path();
    std::string hundred;
    for (int i = 0; i < 25; ++i)
        hundred += "墨韵书坊";
    spit(dir / "bad.bmp", "BM123");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink("loop", dir / "loop");
    std::filesystem::create_symlink("missing/x.txt", dir / "nowhere.txt");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        Surroundings surroundings;
        int status;
        std::string err;  // a part of it
    };
    const std::string here = dir.string();
    const Case cases[] = {
        {"bad bitmap", {"-b", "bad.bmp", "-o", "old.txt", "--image", "old.png", "墨"}, {}, 1, "\"bad.bmp\" is not a valid BMP picture: it is cut short"},
        {"full disk, -o", {"--fg", "#", "--bg", ".", "-o", "old.txt", hundred}, {{}, 0, CliStdout::File, 1000}, 1,
         "\"old.txt\": cannot write: File too large"},
        {"full disk, --image", {"--image", "old.png", hundred}, {{}, 0, CliStdout::File, 1000}, 1,
         "\"old.png\": cannot write: File too large"},
        {"full device, -o", {"-o", "/dev/full", "--image", "old.png", "墨"}, {}, 1,
         "\"/dev/full\": cannot write: No space left on device"},
        {"full device, standard output", {"--image", "old.png", "墨"}, {{}, 0, CliStdout::DevFull}, 1,
         "cannot write to standard output: No space left on device"},
        {"broken pipe", {"--image", "old.png", hundred}, {{}, 0, CliStdout::BrokenPipe}, 128 + SIGPIPE, ""},
        {"folder, -o", {"-o", "folder", "--image", "old.png", "墨"}, {}, 1,
         "\"folder\": cannot create: Is a directory"},
        {"folder, --image", {"-o", "old.txt", "--image", "folder", "墨"}, {}, 1,
         "\"folder\": cannot create: Is a directory"},
        {"unwritable path, -o", {"-o", "old.txt/x", "墨"}, {}, 1,
         "\"old.txt/x\": cannot create: Not a directory"},
        {"unwritable path, --image", {"--image", "/nonexistent/x.bmp", hundred}, {}, 1,
         "\"/nonexistent/x.bmp\": cannot create: No such file or directory"},
        // A loop of links names no file; it stays as it is.
        {"link loop, -o", {"-o", "loop", "--image", "old.png", "墨"}, {}, 1,
         "\"loop\": cannot create: Too many levels of symbolic links"},
        {"link loop, --image", {"-o", "old.txt", "--image", "loop", "墨"}, {}, 1,
         "\"loop\": cannot create: Too many levels of symbolic links"},
        // A link to nothing is followed, and where it points is named.
        {"link into no folder, -o", {"-o", "nowhere.txt", "--image", "old.png", "墨"}, {}, 1,
         "\"nowhere.txt\": cannot create \"missing/x.txt\", where it points: No such file or directory"},
    };
    for (const Case& c : cases) {
        spit(dir / "old.txt", "the user's text");
        spit(dir / "old.png", "the user's picture");
        for (const char* stream : {"stdin", "stdout", "stderr"})
            spit(dir / stream, "");
        const auto before = namesIn(dir);
        const CliResult r = runCli(dir, c.arguments, "", StandardInput::File, c.surroundings);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(slurp(dir / "old.txt"), "the user's text") << c.what;
        EXPECT_EQ(slurp(dir / "old.png"), "the user's picture") << c.what;
        EXPECT_EQ(namesIn(dir), before) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop")) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "nowhere.txt")) << c.what;
    }
}

// A file the user may write but not replace: in a folder the user cannot
// write, or another user's in a sticky folder such as /tmp. Either is
// refused before the first row goes out, saying which, and keeps what it
// held.
TEST(HostileInput, FilesThatCannotBeReplacedAreRefusedFirst)
{
    namespace fs = std::filesystem;
    TestFolder folder;
    const auto& dir = folder.path();
    const std::string here = dir.string();
    const bool root = geteuid() == 0;
    for (const char* sub : {"read-only", "sticky"}) {
        fs::create_directory(dir / sub);
        spit(dir / sub / "f.txt", "the user's text");
        fs::permissions(dir / sub / "f.txt", fs::perms(0666));
    }
    fs::permissions(dir / "read-only", fs::perms(0555));
    fs::permissions(dir / "sticky", fs::perms(01777));
    spit(dir / "mounted.txt", "the user's text");
    spit(dir / "over.txt", "what is mounted");
    struct Case {
        std::vector<std::string> arguments;
        bool anotherUsersFile;  // needs root, to run the program as someone else
        std::string err;
        bool mounted = false;   // over.txt bound over mounted.txt, which needs root too
    };
    // The file replaced is named where links lead, so absolutely.
    const std::string readOnly = "charart-cli: \"" + here + "/read-only/f.txt\": cannot replace: no temporary file "
                                 "can be made in its folder \"" + here + "/read-only\": Permission denied\n";
    const std::string sticky = "charart-cli: \"" + here + "/sticky/f.txt\": cannot replace: it belongs to another "
                               "user in the sticky folder \"" + here + "/sticky\": Operation not permitted\n";
    const Case cases[] = {
        {{"-o", "read-only/f.txt", "墨"}, false, readOnly},
        {{"--image", "read-only/f.txt", "墨"}, false, readOnly},
        {{"-o", "sticky/f.txt", "墨"}, true, sticky},
        // The rows' own file, which could be made, is not made either.
        {{"--image", "sticky/f.txt", "-o", "sticky/art.txt", "墨"}, true, sticky},
        // A file mounted over (a container's /etc/resolv.conf) can only be written in place.
        {{"-o", "mounted.txt", "墨"}, true,
         "charart-cli: \"" + here + "/mounted.txt\": cannot replace: it is a mount point, so it can only be written "
         "in place: Device or resource busy\n",
         true},
    };
    // Run as nobody, the program must be able to reach the folder.
    bool reachable = true;
    for (fs::path up = dir; up != up.root_path(); up = up.parent_path())
        reachable = reachable && (fs::status(up).permissions() & fs::perms::others_exec) != fs::perms::none;
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        if ((c.anotherUsersFile && !root) || (root && !c.mounted && !reachable))
            continue;
        Surroundings asUser;
        asUser.unprivileged = !c.mounted;
        if (c.mounted)
            asUser.bindMounts = {{(dir / "over.txt").string(), (dir / "mounted.txt").string()}};
        const CliResult r = runCli(dir, c.arguments, "", StandardInput::File, asUser);
        if (r.status == kSurroundingsUnavailable)
            continue;
        ++ran;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(dir / c.arguments[1]), "the user's text");
        EXPECT_FALSE(fs::exists(dir / "sticky" / "art.txt"));
    }
    fs::permissions(dir / "read-only", fs::perms(0755));
    if (ran < int(std::size(cases)))
        GTEST_SKIP() << "another user's file and a mount need root; nobody needs a test folder it can reach";
}

TEST(HostileInput, SignalWhileWritingLeavesTheFileAsItWas)
{
    TestFolder folder;
    const auto& dir = folder.path();
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "墨韵书坊";
    for (int signal : {SIGTERM, SIGINT}) {
        spit(dir / "old.txt", "the user's text");
        for (const char* stream : {"stdin", "stdout", "stderr"})
            spit(dir / stream, "");
        const auto before = namesIn(dir);
        const pid_t child = startCli(dir, {"--fg", "#", "--bg", ".", "-o", "old.txt"}, text);
        // Wait until the program has written part of its output to a file
        // in the folder that is not one of ours.
        const std::string fds = "/proc/" + std::to_string(child) + "/fd";
        bool writing = false;
        while (!writing && kill(child, 0) == 0) {
            std::error_code gone;
            for (const auto& fd : std::filesystem::directory_iterator(fds, gone)) {
                const std::string target = std::filesystem::read_symlink(fd.path(), gone).string();
                struct stat info {};
                if (target.rfind(dir.string() + "/", 0) == 0 && target.find("/std") == std::string::npos &&
                    stat(fd.path().c_str(), &info) == 0 && info.st_size > 0)
                    writing = true;
            }
        }
        ASSERT_TRUE(writing);
        kill(child, signal);
        const CliResult r = finishCli(dir, child);
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_EQ(slurp(dir / "old.txt"), "the user's text");
        EXPECT_EQ(namesIn(dir), before);
    }
}

// UTF-16 and UTF-32 output is one encoded stream, with one byte order mark
// and encoded line endings.
TEST(HostileInput, WideEncodingsGiveOneStream)
{
    TestFolder folder;
    const std::string expected = runCli(folder.path(), {"--crlf", "墨"}).out;
    const std::string withFills = runCli(folder.path(), {"--fg", "#", "--bg", "。", "墨"}).out;
    const std::string fontList = runCli(folder.path(), {"--list-fonts"}).out;
    for (const char* name : {"UTF-16", "UTF-32", "UTF-16BE"}) {
        const charart::TextEncoding encoding(name);
        const CliResult r = runCli(folder.path(), {"--encoding", name, "--crlf"}, encoding.fromUtf8("墨"));
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(encoding.toUtf8(r.out), expected) << name;
        // The arguments stay in the locale's character set: --encoding is
        // for standard input and the output.
        const CliResult args = runCli(folder.path(), {"--encoding", name, "--fg", "#", "--bg", "。", "墨"});
        EXPECT_EQ(args.status, 0) << name << ": " << args.err;
        EXPECT_EQ(encoding.toUtf8(args.out), withFills) << name;
        const CliResult fonts = runCli(folder.path(), {"--list-fonts", "--encoding", name});
        EXPECT_EQ(fonts.status, 0) << name << ": " << fonts.err;
        EXPECT_EQ(encoding.toUtf8(fonts.out), fontList) << name;
        EXPECT_EQ(encoding.fromUtf8(fontList), fonts.out) << name;
    }
}

// Runs writing one file at once: the file ends up as one whole output.
TEST(HostileInput, ConcurrentWritersLeaveOneWholeOutput)
{
    TestFolder folder;
    const auto& dir = folder.path();
    const std::vector<std::string> texts{"墨韵书坊", "山水", "你好世界", "ab"};
    std::set<std::string> outputs;
    std::vector<std::filesystem::path> runs;
    std::vector<pid_t> children;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        runs.push_back(dir / ("run" + std::to_string(i)));
        std::filesystem::create_directory(runs.back());
        outputs.insert(runCli(runs.back(), {texts[i]}).out);
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        children.push_back(startCli(runs[i], {"-o", "../art.txt", "--image", "../art.png", texts[i]}));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(finishCli(runs[i], children[i]).status, 0);
    EXPECT_TRUE(outputs.count(slurp(dir / "art.txt")));
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"art.png", "art.txt", "run0", "run1", "run2", "run3"}));
}
