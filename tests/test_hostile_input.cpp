// Inputs a user or a damaged file can throw at the command line: each ends
// in a clear error or a correct result, with memory bounded by the output.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli_runner.h"

using namespace charart::testing;

namespace {

constexpr long kMemoryBoundKilobytes = 96 * 1024;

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
    // Three spaces and a tab make two units with nothing to ink.
    const CliResult r = runCli(folder.path(), {"--fg", "#", "--bg", "."}, "  \n \t");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    EXPECT_EQ(rows.size(), 36u);
    for (const auto& row : rows)
        EXPECT_EQ(row, std::string(18, '.'));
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
    const std::string noMemory = "charart-cli: System Error.  Code: 12.\r\nCannot allocate memory.\n";
    const std::string notValid = "charart-cli: Bitmap image is not valid.\n";
    const Case cases[] = {
        {"huge.bmp", infoBitmapHeader(0x7FFFFFFF, 0x7FFFFFFF, 32), 1, noMemory},
        {"tall.bmp", infoBitmapHeader(1, -0x7FFFFFFF, 1), 1, noMemory},
        {"zerowidth.bmp", infoBitmapHeader(0, 10, 24), 1, notValid},
        {"zeroheight.bmp", infoBitmapHeader(10, 0, 24), 1, notValid},
        {"negativewidth.bmp", infoBitmapHeader(-10, 10, 24), 1, notValid},
        // A palette claiming four billion colours, cut short where the pixels start.
        {"palette.bmp", infoBitmapHeader(2, 2, 8, 54, 0, 0xFFFFFFFF), 0, ""},
        {"palette-end.bmp", infoBitmapHeader(2, 2, 8, 0, 0, 0xFFFFFFFF), 1, "charart-cli: Stream read error.\n"},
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
        EXPECT_EQ(r.err, c.message) << c.name;
        EXPECT_EQ(r.out.empty(), c.status != 0) << c.name;
        if (!kSanitized) {
            EXPECT_LT(r.peakKilobytes, kMemoryBoundKilobytes) << c.name;
        }
    }
}
