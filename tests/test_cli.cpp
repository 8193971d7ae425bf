#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "charart/bitmap.h"
#include "charart/bmp_reader.h"
#include "cli_option_table.h"
#include "cli_options.h"
#include "cli_runner.h"
#include "charart/image_writer.h"
#include "charart/error.h"
#include "text/grid.h"

namespace fs = std::filesystem;

namespace {

using namespace charart::testing;

class Cli : public ::testing::Test {
protected:
    CliResult run(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        return runCli(folder_.path(), arguments, input);
    }

    TestFolder folder_;
    const fs::path& dir_ = folder_.path();
};

}  // namespace

TEST_F(Cli, PrintsTheDefaultTextAsSeventyTwoRows)
{
    const CliResult r = run({"墨韵书坊"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 72u);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 18u * 3);
    EXPECT_NE(r.out.find("■"), std::string::npos);

    // Standard input gives the same art; a final line break makes no line.
    EXPECT_EQ(run({}, "墨韵书坊\r\n").out, r.out);
    // Words are joined by single spaces.
    EXPECT_EQ(run({"a", "b"}).out, run({"a b"}).out);
    EXPECT_EQ(run({"--", "-s"}).status, 0);
}

TEST_F(Cli, OptionsShapeTheOutput)
{
    const std::string plain = run({"墨韵"}).out;

    const CliResult crlf = run({"--crlf", "墨韵"});
    EXPECT_EQ(lines(crlf.out, "\r\n").size(), 36u);

    const CliResult gbk = run({"--encoding", "gbk"}, "\xc4\xab\xd4\xcf");
    EXPECT_EQ(gbk.status, 0) << gbk.err;
    std::string expected;
    for (const auto& row : lines(plain)) {
        for (std::size_t i = 0; i < row.size(); i += 3)
            expected += row.compare(i, 3, "■") == 0 ? "\xa1\xf6" : "\xa1\xa1";
        expected += "\n";
    }
    EXPECT_EQ(gbk.out, expected);

    const CliResult big = run({"-s", "D", "--fg=#", "--bg", ".", "墨"});
    const auto bigRows = lines(big.out);
    ASSERT_EQ(bigRows.size(), 40u);
    EXPECT_EQ(bigRows[0].size(), 40u);
    EXPECT_EQ(run({"-s28", "--fg=#", "--bg", ".", "墨"}).out, big.out);
    EXPECT_EQ(run({"-f", "f", "墨韵"}).out, plain);

    // A font file draws as the face fontconfig finds under its name.
    const std::string ukai = "/usr/share/fonts/truetype/arphic/ukai.ttc";
    const CliResult fromFile = run({"-f", ukai + ":0", "--fg=#", "--bg", ".", "山"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, run({"-f", "AR PL UKai CN", "--fg=#", "--bg", ".", "山"}).out);
    EXPECT_NE(fromFile.out, run({"--fg=#", "--bg", ".", "山"}).out);
    EXPECT_EQ(run({"-f", ukai, "--fg=#", "--bg", ".", "山"}).out, fromFile.out);

    const CliResult empty = run({"--fg", "", "--bg", "", "墨"});
    EXPECT_EQ(empty.out, std::string(18, '\n'));
    EXPECT_EQ(run({""}).out, "");
}

// A face name draws whatever fontconfig makes of it; one that no installed
// face has and the configuration does not map gets a warning naming the
// face used instead, so that a misspelt name does not pass unnoticed.
TEST_F(Cli, AFaceNameNoFaceHasIsWarnedAbout)
{
    struct Case {
        const char* face;
        bool warned;
    };
    const Case cases[] = {
        {"NoSuchFace", true}, {"Microsoft YaHei", true},
        // Installed, whatever the case and blanks, with Chinese or without.
        {"AR PL UKai CN", false}, {"ar pl ukaicn", false}, {"DejaVu Sans", false},
        // Mapped by the program's configuration, or a kind of face.
        {"宋体", false}, {"sans-serif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const CliResult r = run({"-f", c.face, "墨"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out).size(), 18u);
        const std::string warning = "charart-cli: warning: no face \"" + std::string(c.face) + "\"; using ";
        if (c.warned) {
            EXPECT_EQ(r.err.rfind(warning, 0), 0u) << r.err;
            EXPECT_EQ(lines(r.err).size(), 1u);
            EXPECT_GT(r.err.size(), warning.size() + 1);
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(Cli, UsageErrorsExitTwoWithNothingOnStandardOutput)
{
    charart::writeImage(charart::Bitmap(64, 64), (dir_ / "back.bmp").string());
    fs::create_hard_link(dir_ / "back.bmp", dir_ / "same.bmp");
    const std::string back = slurp(dir_ / "back.bmp");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir_ / "mine.ttf");
    fs::create_hard_link(dir_ / "mine.ttf", dir_ / "hard-link.ttf");
    fs::create_symlink("mine.ttf", dir_ / "soft-link.txt");
    const std::string font = slurp(dir_ / "mine.ttf");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-s", "13", "x"}, {"--size"}, {"--bogus"}, {"-f", "", "x"},
          {"--ppi", "0"}, {"--ppi", "9x"}, {"--crlf=yes"}, {"--encoding", "nonsense", "x"},
          {"-w", "-1", "x"}, {"--width=", "x"}, {"-w", "80c", "x"}, {"-H1", "x"},
          {"--format", "pdf", "x"}, {"-o", "", "x"}, {"--scale", "2", "x"}, {"--format", "svg", "--scale", "0", "x"},
          // A threshold is a percent, and it and --fit need a picture.
          {"-b", "back.bmp", "--threshold", "101", "x"}, {"-b", "back.bmp", "--threshold", "-1", "x"},
          {"-b", "back.bmp", "--threshold", "50%", "x"}, {"--threshold", "50", "x"}, {"--fit", "x"},
          // Arguments are in the locale's character set (UTF-8 here), whatever --encoding says.
          {"--encoding", "gbk", "\xc4\xab\xd4\xcf"}, {"--fg", "\xff", "x"}, {"-f", "\xe5\xae", "x"},
          // One file for two outputs, or an output over the picture being read.
          {"-o", "new.txt", "--image", "./new.txt", "x"}, {"-o", "back.bmp", "-b", "back.bmp", "x"},
          {"--image", "same.bmp", "-b", "back.bmp", "x"}, {"--image", (dir_ / "back.bmp").string(), "-b", "back.bmp", "x"},
          // Nor over the font file, by whatever name.
          {"-f", "./mine.ttf", "-o", "./mine.ttf", "x"}, {"-f", "./mine.ttf:0", "--image", "hard-link.ttf", "x"},
          {"-o", "soft-link.txt", "-f", (dir_ / "mine.ttf").string(), "x"},
          // Every file option needs a file; the picture is never mixed into the rows.
          {"--image", "", "x"}, {"-b", "", "x"}, {"--image", "-", "x"}, {"--image", "/dev/stdout", "x"},
          {"--image=/proc/self/fd/1", "-o", "-", "x"},
          // Nor over standard input, here the folder's file "stdin".
          {"-o", "stdin", "x"}, {"--image", "/dev/stdin", "x"}}) {
        const CliResult r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: charart-cli"), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(dir_ / "back.bmp"), back);
    EXPECT_EQ(slurp(dir_ / "mine.ttf"), font);
    EXPECT_TRUE(fs::is_symlink(dir_ / "soft-link.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "-"));
    // Devices take any number of outputs.
    EXPECT_EQ(run({"-o", "/dev/null", "--image", "/dev/null", "x"}).status, 0);
}

TEST_F(Cli, OutputFileHoldsWhatStandardOutputWouldHave)
{
    spit(dir_ / "old.txt", "the user's file");
    fs::permissions(dir_ / "old.txt", fs::perms(0640));
    fs::create_symlink("old.txt", dir_ / "link.txt");
    // A link to nothing yet is followed, as the shell's > follows it, into
    // its own folder; a chain of them too.
    fs::create_directory(dir_ / "made");
    fs::create_symlink("made/art.txt", dir_ / "dangling.txt");
    fs::create_symlink("dangling.txt", dir_ / "chain.txt");
    for (const char* format : {"text", "ansi", "html", "svg"}) {
        const std::vector<std::string> arguments{"--format", format, "--crlf", "墨韵"};
        const CliResult printed = run(arguments);
        ASSERT_EQ(printed.status, 0) << format << ": " << printed.err;
        for (const char* file : {"new.txt", "link.txt", "dangling.txt", "chain.txt"}) {
            fs::remove(dir_ / "made" / "art.txt");
            std::vector<std::string> toFile = arguments;
            toFile.insert(toFile.end(), {"-o", file});
            const CliResult r = run(toFile);
            EXPECT_EQ(r.status, 0) << format << ": " << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(slurp(dir_ / file), printed.out) << format << " " << file;
        }
        std::vector<std::string> dash = arguments;
        dash.insert(dash.end(), {"-o", "-"});
        EXPECT_EQ(run(dash).out, printed.out) << format;
    }
    // The links still lead to the user's file, which kept its permissions,
    // and to the file made for them.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(fs::status(dir_ / "old.txt").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "chain.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "made" / "art.txt"));
    // A device or a FIFO is written in place, never replaced.
    EXPECT_EQ(run({"-o", "/dev/null", "--image", "/dev/null", "墨"}).status, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = slurp(dir_ / "fifo"); });
    const CliResult toFifo = run({"-o", "fifo", "墨"});
    // Had the program never opened the FIFO, this open ends the reader's wait.
    if (const int unblock = open((dir_ / "fifo").c_str(), O_WRONLY | O_NONBLOCK); unblock >= 0)
        close(unblock);
    reader.join();
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_EQ(received, run({"墨"}).out);
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));

    // Without /proc, as in a chroot, the temporary files are named from the
    // start and end up as the files asked for.
    // The sanitisers read their options and, at exit, the threads from
    // /proc, so a sanitised program cannot run without it.
    if (geteuid() == 0 && !CHARART_SANITIZED) {
        Surroundings noProcFs;
        noProcFs.withoutProc = true;
        const CliResult noProc = runCli(dir_, {"--crlf", "-o", "new.txt", "--image", "new.png", "墨韵"}, "",
                                        StandardInput::File, noProcFs);
        if (noProc.status == kSurroundingsUnavailable)
            GTEST_SKIP() << "no mount namespace to hide /proc in";
        EXPECT_EQ(noProc.status, 0) << noProc.err;
        EXPECT_EQ(slurp(dir_ / "new.txt"), run({"--crlf", "墨韵"}).out);
        EXPECT_EQ(slurp(dir_ / "new.png").substr(1, 3), "PNG");
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// `-o /dev/stdout` in `{ echo header; charart-cli …; } > report.txt`, or
// with `>> log.txt`: a file the program was handed open is written through
// that descriptor, after what it holds, and never replaced.
TEST_F(Cli, OutputToAFileItHoldsOpenKeepsWhatTheFileHeld)
{
    const std::string art = run({"墨"}).out;
    struct Case {
        const char* path;
        CliStdout stdoutTo;
    };
    const Case cases[] = {
        {"/dev/stdout", CliStdout::AfterHeader}, {"/dev/stdout", CliStdout::Appending},
        {"/proc/self/fd/1", CliStdout::AfterHeader}, {"/dev/fd/1", CliStdout::Appending},
        // The file by its own name is the same file.
        {"stdout", CliStdout::AfterHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CliResult r = runCli(dir_, {"-o", c.path, "--image", "art.png", "墨"}, "", StandardInput::File,
                                   {{}, 0, c.stdoutTo});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, kStdoutHeader + art);
        EXPECT_EQ(r.err, "");
    }
    const CliResult toErr = run({"-o", "/dev/stderr", "墨"});
    EXPECT_EQ(toErr.status, 0);
    EXPECT_EQ(toErr.out, "");
    EXPECT_EQ(toErr.err, art);
}

TEST_F(Cli, TerminalWarnsWhenTheFillStringsDifferInWidth)
{
    const std::string warning =
        "charart-cli: warning: \"■\" is 1 column wide here and \"\u3000\" 2, so the rows will not line up in this "
        "terminal; try --format ansi, or --fg '##' --bg '  '\n";
    const std::string hashWarning =
        "charart-cli: warning: \"#\" is 1 column wide here and \"\u3000\" 2, so the rows will not line up in this "
        "terminal; try --format ansi, or --fg '##' --bg '  '\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        // Strings the user chose.
        {{"--fg", "■", "--bg", "\u3000", "墨"}, warning},
        {{"--fg", "#", "墨"}, hashWarning},
        {{"-o", "-", "--fg", "■", "--bg", "\u3000", "墨"}, warning},
        {{"--fg", "##", "--bg", "  ", "墨"}, ""},
        {{"--fg", "■", "--bg", "\u3000", "--format", "ansi", "墨"}, ""},
        {{"-o", "art.txt", "--fg", "■", "--bg", "\u3000", "墨"}, ""},
        // The defaults line up on a terminal, or were asked for by format.
        {{"墨"}, ""},
        {{"--format", "text", "墨"}, ""},
    };
    for (const Case& c : cases) {
        const CliResult r = runCliInTerminal(dir_, c.arguments, 80);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.err) << c.arguments[0];
    }
    // A pipe or a file keeps the chat-ready bytes without a word.
    EXPECT_EQ(run({"--fg", "#", "墨"}).err, "");
}

// Unless the user chose the fill strings or the format, art on a terminal
// lines up there, by the widths the locale gives ■ and U+3000, in visible
// characters; a pipe or a file gets ■ and U+3000 byte for byte.
TEST_F(Cli, DefaultArtLinesUpOnATerminal)
{
    const std::vector<std::string> chatRows = lines(run({"--fg", "■", "--bg", "\u3000", "墨韵"}).out);
    ASSERT_EQ(chatRows.size(), 36u);
    EXPECT_EQ(lines(run({"墨韵"}).out), chatRows);
    const auto replaced = [](const std::vector<std::string>& chat, const std::string& ink, const std::string& blank) {
        std::vector<std::string> rows;
        for (std::string row : chat) {
            for (std::size_t at = 0; (at = row.find("■", at)) != std::string::npos; at += ink.size())
                row.replace(at, std::string("■").size(), ink);
            for (std::size_t at = 0; (at = row.find("\u3000", at)) != std::string::npos; at += blank.size())
                row.replace(at, std::string("\u3000").size(), blank);
            rows.push_back(row);
        }
        return rows;
    };
    struct Case {
        std::string what;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // C.UTF-8 gives ■ one column and U+3000 two, as most terminals do:
        // 〓 and U+3000 are two columns each, and one full width in a chat.
        {"UTF-8 locale", {}, {"墨韵"}, replaced(chatRows, "〓", "\u3000")},
        // The C locale cannot tell how wide ■ is: ASCII lines up anywhere.
        {"C locale", {"LC_ALL=C"}, {"墨韵"}, replaced(chatRows, "##", "  ")},
        // A character set without ■.
        {"ASCII output", {}, {"--encoding", "ASCII", "Hi"}, replaced(lines(run({"Hi"}).out), "##", "  ")},
        {"one string chosen", {}, {"--bg", "\u3000", "墨韵"}, chatRows},
        {"format chosen", {}, {"--format", "text", "墨韵"}, chatRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCliInTerminal(dir_, c.arguments, 0, {c.environment});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out), c.rows);
    }
    // Through a file, whatever the locale.
    EXPECT_EQ(lines(runCli(dir_, {"墨韵"}, "", StandardInput::File, {{"LC_ALL=C"}}).out), chatRows);
}

namespace {

// Cuts art of '#' and '.' into the rows of one column of cells.
std::vector<std::string> columnOf(const std::vector<std::string>& rows, std::size_t column, std::size_t pitch)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.substr(column * pitch, pitch));
    return out;
}

}  // namespace

TEST_F(Cli, LinesBecomeColumnsRightToLeftOrBandsWithH)
{
    const std::vector<std::string> ascii = {"--fg", "#", "--bg", "."};
    const auto art = [&](std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), ascii.begin(), ascii.end());
        const CliResult r = run(arguments, input);
        EXPECT_EQ(r.status, 0) << r.err;
        return lines(r.out);
    };

    const CliResult banner = run({"-H", "你好世界"});
    const auto bannerRows = lines(banner.out);
    ASSERT_EQ(bannerRows.size(), 18u);
    for (const auto& row : bannerRows)
        EXPECT_EQ(row.size(), 72u * 3);

    // The first line rightmost; the same whether the lines come from standard
    // input or an argument, and whatever ends them.
    const auto poem = art({}, "春眠不觉晓\n处处闻啼鸟\n");
    ASSERT_EQ(poem.size(), 90u);
    EXPECT_EQ(columnOf(poem, 1, 18), art({"春眠不觉晓"}));
    EXPECT_EQ(columnOf(poem, 0, 18), art({"处处闻啼鸟"}));
    EXPECT_EQ(art({"春眠不觉晓\r\n处处闻啼鸟"}), poem);
    EXPECT_EQ(art({}, "春眠不觉晓\r处处闻啼鸟\r\n\r\n"), poem);

    // Bands of a short line are padded with blank cells.
    const auto bands = art({"-H", "-s", "D"}, "春眠\n晓");
    ASSERT_EQ(bands.size(), 80u);
    for (std::size_t y = 40; y < 80; ++y)
        EXPECT_EQ(bands[y].substr(40), std::string(40, '.'));
    EXPECT_EQ(art({"--horizontal", "-s", "D", "春眠"}), std::vector<std::string>(bands.begin(), bands.begin() + 40));
}

TEST_F(Cli, WidthCountsDisplayColumnsOfTheWiderFillString)
{
    // ■ takes one column and the ideographic space two: a piece is 2, a cell
    // at size A 36 columns.
    struct Case {
        std::vector<std::string> arguments;
        std::size_t rows;
        std::size_t pieces;
    };
    const Case cases[] = {
        {{"-H", "-w", "72", "春眠不觉晓"}, 3 * 18, 2 * 18},
        {{"-H", "-w", "73", "春眠不觉晓"}, 3 * 18, 2 * 18},
        {{"-H", "--width=71", "春眠不觉晓"}, 5 * 18, 18},
        {{"-H", "-w", "1", "春眠不觉晓"}, 5 * 18, 18},
        {{"-H", "-w", "0", "春眠不觉晓"}, 18, 5 * 18},
        {{"-H", "-w", "99999999999999999", "春眠不觉晓"}, 18, 5 * 18},
        {{"-w", "72", "一\n二\n三"}, 2 * 18, 2 * 18},
        {{"-w71", "一\n二\n三"}, 3 * 18, 18},
        {{"--fg", "#", "--bg", ".", "-w", "36", "一\n二\n三"}, 2 * 18, 2 * 18},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto rows = lines(r.out);
        EXPECT_EQ(rows.size(), c.rows) << c.arguments[2];
        for (const auto& row : rows) {
            const bool ascii = c.arguments[0] == "--fg";
            ASSERT_EQ(row.size(), c.pieces * (ascii ? 1 : 3)) << c.arguments[2];
        }
    }
}

TEST_F(Cli, WidthDefaultsToTheTerminals)
{
    const std::vector<std::string> arguments = {"-H", "--fg", "#", "--bg", ".", "春眠不觉晓"};
    struct Case {
        unsigned short terminalColumns;
        std::vector<std::string> environment;
        std::vector<std::string> extra;
        std::size_t cellsAcross;
    };
    const Case cases[] = {
        {40, {}, {}, 2},                // 40 columns hold two 18-column cells
        {40, {"COLUMNS=200"}, {}, 2},   // what the terminal says comes first
        {0, {"COLUMNS=60"}, {}, 3},     // a terminal with no size: $COLUMNS
        {0, {"COLUMNS=wide"}, {}, 5},   // neither: no limit
        {0, {}, {}, 5},
        {40, {}, {"-w", "0"}, 5},
        {40, {}, {"-w", "90"}, 5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all = c.extra;
        all.insert(all.end(), arguments.begin(), arguments.end());
        SCOPED_TRACE(std::to_string(c.terminalColumns) + " columns, " +
                     (c.environment.empty() ? "no $COLUMNS" : c.environment[0]));
        const CliResult r = runCliInTerminal(dir_, all, c.terminalColumns, {c.environment});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto rows = lines(r.out);
        const std::size_t bands = (5 + c.cellsAcross - 1) / c.cellsAcross;
        EXPECT_EQ(rows.size(), bands * 18);
        EXPECT_EQ(rows.at(0).size(), c.cellsAcross * 18);
    }
    // Not a terminal: $COLUMNS means nothing.
    EXPECT_EQ(lines(runCli(dir_, arguments, "", StandardInput::File, {{"COLUMNS=40"}}).out).size(), 18u);
}

// The line names the file as given, whatever is wrong with it; the window
// keeps its own texts for the same files (tests/ui).
TEST_F(Cli, BackgroundFailuresNameTheFile)
{
    spit(dir_ / "short.bmp", "BM123");
    spit(dir_ / "x.tiff", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'));
    spit(dir_ / "x.ico", std::string("\0\0\1\0\1\0\x10\x10", 8) + std::string(64, '\0'));
    spit(dir_ / "signature.png", "\x89PNG\r\n\x1a");
    spit(dir_ / "notbmp.bmp", std::string(20, 'x'));
    spit(dir_ / "planes.bmp", infoBitmapHeader(4, 4, 24, 54, 0, 0, 2) + std::string(64, '\0'));
    spit(dir_ / "huge.bmp", infoBitmapHeader(100000, 100000, 24));
    fs::create_directory(dir_ / "folder.bmp");
    const std::string notAPicture = "is not a picture charart can read (PNG, JPEG, GIF, WebP or BMP)";
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"missing.bmp", "\"missing.bmp\": cannot open: No such file or directory"},
        {"folder.bmp", "\"folder.bmp\": cannot open: Is a directory"},
        {"short.bmp", "\"short.bmp\" is not a valid BMP picture: it is cut short"},
        {"notbmp.bmp", "\"notbmp.bmp\" " + notAPicture},
        {"x.tiff", "\"x.tiff\" " + notAPicture},
        {"x.ico", "\"x.ico\" " + notAPicture},
        {"signature.png", "\"signature.png\" " + notAPicture},
        {"planes.bmp", "\"planes.bmp\" is not a valid BMP picture: its headers are damaged"},
        {"huge.bmp", "\"huge.bmp\", a 100000×100000 bitmap, is larger than the 64-megapixel limit"},
    };
    for (const Case& c : cases) {
        const CliResult r = run({"-b", c.file, "墨"});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, "charart-cli: " + c.message + "\n") << c.file;
    }
}

TEST_F(Cli, DrawsOnTheGivenBitmapAndSavesTheDrawing)
{
    spit(dir_ / "empty.bmp", "");
    const CliResult onEmpty = run({"-b", "empty.bmp", "--fg", "#", "--bg", ".", "墨"});
    EXPECT_EQ(onEmpty.status, 0) << onEmpty.err;
    EXPECT_EQ(onEmpty.out, [] {
        std::string s;
        for (int i = 0; i < 18; ++i)
            s += std::string(18, '#') + "\n";
        return s;
    }());

    charart::writeImage(charart::Bitmap(64, 640), (dir_ / "back.bmp").string());
    const CliResult onWhite = run({"-b", "back.bmp", "--image", "out.png", "墨韵"});
    EXPECT_EQ(onWhite.status, 0) << onWhite.err;
    EXPECT_EQ(onWhite.out, run({"墨韵"}).out);
    EXPECT_EQ(slurp(dir_ / "out.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

    EXPECT_EQ(run({"--image", "blank.bmp", "墨韵"}).status, 0);
    const charart::Bitmap saved = charart::readBmpFile((dir_ / "blank.bmp").string());
    EXPECT_EQ(saved.width(), 18);
    EXPECT_EQ(saved.height(), 36);
    EXPECT_NE(saved, charart::Bitmap(18, 36));
}

TEST_F(Cli, GridIsLaidOnTheBitmapFromItsTopLeftCorner)
{
    // A 30 x 30 white bitmap under a grid of 2 x 2 cells of 18 pixels: what
    // lies inside draws as on the blank surface, the rest reads as ink.
    charart::writeImage(charart::Bitmap(30, 30), (dir_ / "small.bmp").string());
    const std::vector<std::string> arguments = {"-H", "--fg", "#", "--bg", ".", "春眠\n不"};
    const auto blank = lines(run(arguments).out);
    std::vector<std::string> withBitmap = arguments;
    withBitmap.insert(withBitmap.begin(), {"-b", "small.bmp", "--image", "drawn.bmp"});
    const CliResult r = run(withBitmap);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 36u);
    ASSERT_EQ(blank.size(), 36u);
    for (std::size_t y = 0; y < 36; ++y)
        EXPECT_EQ(rows[y], y < 30 ? blank[y].substr(0, 30) + std::string(6, '#') : std::string(36, '#')) << y;
    EXPECT_EQ(charart::readBmpFile((dir_ / "drawn.bmp").string()).width(), 30);

    // Without a bitmap the saved drawing is exactly the grid.
    EXPECT_EQ(run({"-H", "--image", "banner.bmp", "你好世界"}).status, 0);
    const charart::Bitmap banner = charart::readBmpFile((dir_ / "banner.bmp").string());
    EXPECT_EQ(banner.width(), 72);
    EXPECT_EQ(banner.height(), 18);
    EXPECT_EQ(run({"--image", "poem.bmp", "春眠\n不觉晓"}).status, 0);
    const charart::Bitmap poem = charart::readBmpFile((dir_ / "poem.bmp").string());
    EXPECT_EQ(poem.width(), 36);
    EXPECT_EQ(poem.height(), 54);
}

namespace {

const fs::path kGood = fs::path(CHARART_TEST_DATA) / "good";
const fs::path kBad = fs::path(CHARART_TEST_DATA) / "bad";

// "-b FILE" and the rest, with one column a piece.
std::vector<std::string> onPicture(const fs::path& file, std::vector<std::string> rest)
{
    std::vector<std::string> arguments = {"--fg", "#", "--bg", ".", "-b", file.string()};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

}  // namespace

// -b tells a picture's format by its content. Each lossless format gives
// the art its bitmap gives, text drawn on it or the picture alone, from a
// file, a pipe, or under another format's name.
TEST_F(Cli, EveryLosslessPictureFormatGivesTheBitmapsArt)
{
    fs::copy_file(kGood / "picture.bmp", dir_ / "bitmap.png");
    fs::copy_file(kGood / "picture.png", dir_ / "back.bmp");
    const std::vector<std::vector<std::string>> ways = {
        {"-H", "墨韵"}, {"--fit", ""}, {"--fit", "-w", "30", "墨"}, {"--threshold", "60", "-H", "墨韵"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.front());
        const CliResult bitmap = run(onPicture(kGood / "picture.bmp", way));
        ASSERT_EQ(bitmap.status, 0) << bitmap.err;
        ASSERT_NE(bitmap.out.find('#'), std::string::npos);
        for (const fs::path& file : {kGood / "picture.png", kGood / "picture.gif", kGood / "picture-interlaced.gif",
                                     kGood / "picture.webp", kGood / "animated.gif", kGood / "animated.webp",
                                     dir_ / "bitmap.png", dir_ / "back.bmp"}) {
            const CliResult r = run(onPicture(file, way));
            EXPECT_EQ(r.status, 0) << file << ": " << r.err;
            EXPECT_EQ(r.out, bitmap.out) << file;
        }
    }
    const CliResult piped = runCli(dir_, onPicture("/dev/stdin", {"--fit", "墨"}), slurp(kGood / "picture.webp"),
                                   StandardInput::Pipe);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, run(onPicture(kGood / "picture.bmp", {"--fit", "墨"})).out);
}

// JPEG is lossy: with a threshold its art comes close to the bitmap's,
// a few pieces along the edges aside.
TEST_F(Cli, AJpegWithAThresholdComesCloseToTheBitmap)
{
    for (const char* threshold : {"30", "50", "70"}) {
        SCOPED_TRACE(threshold);
        const auto bitmap = lines(run(onPicture(kGood / "picture.bmp", {"--fit", "--threshold", threshold, ""})).out);
        const CliResult jpeg = run(onPicture(kGood / "picture.jpg", {"--fit", "--threshold", threshold, ""}));
        ASSERT_EQ(jpeg.status, 0) << jpeg.err;
        const auto rows = lines(jpeg.out);
        ASSERT_EQ(rows.size(), 40u);
        ASSERT_EQ(bitmap.size(), 40u);
        std::size_t differing = 0;
        for (std::size_t y = 0; y < rows.size(); ++y) {
            ASSERT_EQ(rows[y].size(), 48u);
            for (std::size_t x = 0; x < 48; ++x)
                differing += rows[y][x] != bitmap[y][x];
        }
        EXPECT_LE(differing, 48u * 40 * 3 / 100);
    }
}

// Less than half opaque is paper: of the four bands (alpha 0, 100, 160,
// 255), the last two are ink.
TEST_F(Cli, TransparentPixelsArePaper)
{
    const std::string expected = [] {
        std::string rows;
        for (int y = 0; y < 8; ++y)
            rows += std::string(12, '.') + std::string(12, '#') + "\n";
        return rows;
    }();
    for (const char* name : {"transparent.png", "transparent.gif", "transparent.webp"}) {
        // --threshold 100 keeps every pixel that is not pure white as ink,
        // as -b does without --fit.
        const CliResult r = run(onPicture(kGood / name, {"--fit", "--threshold", "100", ""}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected) << name;
    }
}

// --fit scales the picture to the pieces the width holds, however wide a
// piece is, and the art shows all of it: a 48 x 40 picture is as many
// pieces across as fit and 40/48 of that down.
TEST_F(Cli, FitKeepsRowsWithinTheWidth)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string ink;
        std::size_t piecesAcross;
        std::size_t rows;
    };
    const std::string picture = (kGood / "picture.png").string();
    const Case cases[] = {
        {{"--fg", "#", "--bg", ".", "-w", "24"}, "#", 24, 20},
        {{"--fg", "##", "--bg", "..", "-w", "41"}, "##", 20, 17},
        // ■ and the ideographic space: the wider takes two columns here.
        {{"-w", "60"}, "■", 30, 25},
        // Larger than the picture: it grows.
        {{"--fg", "#", "--bg", ".", "-w", "96"}, "#", 96, 80},
        // No width: the picture as it is, whole.
        {{"--fg", "#", "--bg", ".", "-w", "0"}, "#", 48, 40},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--fit", "--threshold", "50", "-b", picture, ""});
        SCOPED_TRACE(c.arguments.back());
        const CliResult r = run(arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto rows = lines(r.out);
        EXPECT_EQ(rows.size(), c.rows);
        for (const std::string& row : rows)
            ASSERT_EQ(row.size(), c.piecesAcross * c.ink.size()) << row;
    }
    // A terminal's width is the budget too. The art is the larger of the
    // picture (40 x 33 here) and the text's grid (a column of four cells,
    // 18 x 72).
    const CliResult terminal = runCliInTerminal(dir_, onPicture(picture, {"--fit", "墨韵书坊"}), 40);
    EXPECT_EQ(terminal.status, 0) << terminal.err;
    const auto rows = lines(terminal.out);
    EXPECT_EQ(rows.size(), 72u);
    for (const std::string& row : rows)
        ASSERT_EQ(row.size(), 40u) << row;
}

// A damaged picture of any format fails with one line naming it, and
// nothing on standard output.
TEST_F(Cli, DamagedPicturesFailInOneLine)
{
    for (const auto& entry : fs::directory_iterator(kBad)) {
        const fs::path& file = entry.path();
        if (file.extension() == ".bmp" || file.extension() == ".txt")
            continue;
        SCOPED_TRACE(file.filename().string());
        const CliResult r = run({"-b", file.string(), "墨"});
        // What it holds, the rest grey; a valid animation on a huge canvas;
        // valid pictures that were costly to read.
        if (file.filename() == "jpeg-cut-in-scan.jpg" || file.filename() == "webp-animation-huge-canvas.webp" ||
            file.filename() == "png-1x1-then-padding.png" ||
            file.filename() == "png-8192-square-held-twice-by-the-window.png") {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("charart-cli: ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("\"" + file.string() + "\""), std::string::npos) << r.err;
    }
}

TEST_F(Cli, InformationalOptions)
{
    const CliResult fonts = run({"--list-fonts"});
    EXPECT_EQ(fonts.status, 0);
    const auto rows = lines(fonts.out);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[5].rfind("F 宋体\t", 0), 0u) << rows[5];
    EXPECT_EQ(rows[8].rfind("Any font file: -f FILE[:INDEX]", 0), 0u) << rows[8];

    const CliResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--background", "--format", "--output"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const CliResult version = run({"--version"});
    EXPECT_EQ(version.out.rfind("charart-cli ", 0), 0u);

    // -o takes them as it takes the art.
    for (const CliResult* printed : {&fonts, &help, &version}) {
        const char* option = printed == &fonts ? "--list-fonts" : printed == &help ? "--help" : "--version";
        const CliResult r = run({option, "-o", "info.txt"});
        EXPECT_EQ(r.status, 0) << option << ": " << r.err;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(slurp(dir_ / "info.txt"), printed->out) << option;
    }
}

// Every line of --help fits an 80-column terminal, by the display columns
// the locale gives each character, and a description that does not fit
// goes on under its own, below the option's first line.
TEST_F(Cli, HelpFitsEightyColumns)
{
    const CliResult help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const char* const previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    bool underAnOption = false;
    int continued = 0;
    for (const std::string& line : lines(help.out)) {
        EXPECT_LE(charart::displayColumns(line), 80) << line;
        const bool continuation = line.rfind(std::string(27, ' '), 0) == 0 && line.size() > 27 && line[27] != ' ';
        if (continuation) {
            EXPECT_TRUE(underAnOption) << line;
            ++continued;
        }
        underAnOption = line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0 || continuation;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    // --image's description is longer than one line.
    EXPECT_GE(continued, 1);
}

// --chat sends the art as a chat message; without it the bytes stay as
// they were. A cap no cell fits fails with the shortest art's length.
TEST_F(Cli, ChatArtIsAMessageThatFitsOrSaysWhyNot)
{
    const CliResult plain = run({"你"});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(lines(plain.out).front(), [] {
        std::string blank;
        for (int k = 0; k < 18; ++k)
            blank += "\u3000";
        return blank;
    }());
    const CliResult chat = run({"--chat", "discord", "你"});
    ASSERT_EQ(chat.status, 0) << chat.err;
    EXPECT_TRUE(chat.out.starts_with("\u2060\u3000")) << chat.out;
    EXPECT_EQ(chat.err, "");
    for (const std::string& row : lines(chat.out)) {
        EXPECT_FALSE(row.ends_with("\u3000")) << row;
        EXPECT_NE(row.find("■"), std::string::npos) << row;
    }
    const CliResult tooLong = run({"--chat", "x", "墨韵书坊"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.out, "");
    EXPECT_NE(tooLong.err.find("does not fit x's cap of 280 weighted characters: at its shortest, in "),
              std::string::npos)
        << tooLong.err;
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"--limit", "100", "你"}, {"--keep-trailing", "你"}, {"--chat", "discord", "--limit", "0", "你"},
             {"--chat", "twitter", "你"}}) {
        const CliResult refused = run(wrong);
        EXPECT_EQ(refused.status, 2) << wrong[0];
        EXPECT_EQ(refused.out, "");
    }
}

// Every row of the option table is an option the parser knows, takes a
// value exactly when the row names one, and has its line in --help.
TEST(OptionTable, EveryRowIsParsedAndShownAsItSays)
{
    using namespace charart::cli;
    const std::string help = helpText();
    for (const OptionRow& option : options()) {
        const std::string longName = "--" + std::string(option.longName);
        SCOPED_TRACE(longName);
        std::vector<std::vector<std::string>> spellings = {{longName}};
        if (option.shortName)
            spellings.push_back({std::string{'-', option.shortName}});
        // An option whose value may be left out takes it after "=" only.
        const bool takesValue = !option.valueName.empty() && option.implied.empty();
        const std::vector<ValueChoice> choices = choicesOf(option);
        const std::string value = option.id == OptionId::Ramp ? "##,  " : choices.empty() ? "1" : choices.front().value;
        // Options that only apply to one format, or to a picture, come with it.
        std::vector<std::string> format;
        if (option.id == OptionId::Scale)
            format = {"--format", "svg"};
        else if (option.id == OptionId::Ink || option.id == OptionId::Threshold || option.id == OptionId::Fit ||
                 option.id == OptionId::Dither || option.id == OptionId::Invert || option.id == OptionId::Outline ||
                 option.id == OptionId::Levels || option.id == OptionId::Brightness ||
                 option.id == OptionId::Contrast || option.id == OptionId::Gamma)
            format = {"-b", "picture.png"};
        else if (option.id == OptionId::Limit || option.id == OptionId::KeepTrailing)
            format = {"--chat", "phone"};
        for (std::vector<std::string> arguments : spellings) {
            arguments.insert(arguments.begin(), format.begin(), format.end());
            if (takesValue) {
                EXPECT_THROW(parseOptions(arguments), charart::Error);
                arguments.push_back(value);
            }
            EXPECT_NO_THROW(parseOptions(arguments));
        }
        std::vector<std::string> joined = format;
        joined.push_back(longName + "=" + value);
        if (!option.valueName.empty())
            EXPECT_NO_THROW(parseOptions(joined));
        else
            EXPECT_THROW(parseOptions({longName + "=1"}), charart::Error);
        EXPECT_NE(help.find(optionSignature(option) + "  "), std::string::npos);
    }
}
