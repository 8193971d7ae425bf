#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bmp_reader.h"
#include "cli_option_table.h"
#include "cli_options.h"
#include "cli_runner.h"
#include "image_writer.h"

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

    // Standard input with its line breaks removed gives the same art.
    EXPECT_EQ(run({}, "墨韵\r\n书坊\n").out, r.out);
    // Words are joined by single spaces.
    EXPECT_EQ(run({"a", "b"}).out, run({"a b"}).out);
    EXPECT_EQ(run({"--", "-s"}).status, 0);
}

TEST_F(Cli, OptionsShapeTheOutput)
{
    const std::string plain = run({"墨韵"}).out;

    const CliResult crlf = run({"--crlf", "墨韵"});
    EXPECT_EQ(lines(crlf.out, "\r\n").size(), 36u);

    const CliResult gbk = run({"--encoding", "gbk", "\xc4\xab\xd4\xcf"});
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

TEST_F(Cli, UsageErrorsExitTwoWithNothingOnStandardOutput)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-s", "13", "x"}, {"--size"}, {"--bogus"}, {"-f", "", "x"},
          {"--ppi", "0"}, {"--ppi", "9x"}, {"--crlf=yes"}, {"--encoding", "nonsense", "x"}}) {
        const CliResult r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: charart-cli"), std::string::npos) << r.err;
    }
}

TEST_F(Cli, BackgroundFailuresGiveTheWindowsMessages)
{
    spit(dir_ / "short.bmp", "BM123");
    spit(dir_ / "notbmp.bmp", std::string(20, 'x'));
    spit(dir_ / "planes.bmp", infoBitmapHeader(4, 4, 24, 54, 0, 0, 2) + std::string(64, '\0'));
    spit(dir_ / "huge.bmp", infoBitmapHeader(100000, 100000, 24));
    fs::create_directory(dir_ / "folder.bmp");
    const std::string here = dir_.string();
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"missing.bmp", "Cannot open file \"" + here + "/missing.bmp\". No such file or directory."},
        {"folder.bmp", "Cannot open file \"" + here + "/folder.bmp\". Is a directory."},
        {"short.bmp", "Stream read error."},
        {"notbmp.bmp", "Bitmap image is not valid."},
        {"planes.bmp", "Bitmap image is not valid."},
        // The window's message holds a CR LF; a terminal gets it written out.
        {"huge.bmp", "System Error.  Code: 12.\\r\\nCannot allocate memory."},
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
    EXPECT_EQ(saved.width(), 64);
    EXPECT_EQ(saved.height(), 36);
    EXPECT_NE(saved, charart::Bitmap(64, 36));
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
    EXPECT_NE(help.out.find("--background"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out.rfind("charart-cli ", 0), 0u);
}

// Every row of the option table is an option the parser knows, takes a
// value exactly when the row names one, and has its line in --help.
TEST(OptionTable, EveryRowIsParsedAndShownAsItSays)
{
    using namespace charart::cli;
    const std::string help = helpText();
    for (const OptionSpec& option : options()) {
        const std::string longName = "--" + std::string(option.longName);
        SCOPED_TRACE(longName);
        std::vector<std::vector<std::string>> spellings = {{longName}};
        if (option.shortName)
            spellings.push_back({std::string{'-', option.shortName}});
        const bool takesValue = !option.valueName.empty();
        const std::string value = option.choices.empty() ? "1" : option.choices.front().value;
        for (std::vector<std::string> arguments : spellings) {
            if (takesValue) {
                EXPECT_THROW(parseOptions(arguments), UsageError);
                arguments.push_back(value);
            }
            EXPECT_NO_THROW(parseOptions(arguments));
        }
        if (takesValue)
            EXPECT_NO_THROW(parseOptions({longName + "=" + value}));
        else
            EXPECT_THROW(parseOptions({longName + "=1"}), UsageError);
        EXPECT_NE(help.find(optionSignature(option) + "  "), std::string::npos);
    }
}
