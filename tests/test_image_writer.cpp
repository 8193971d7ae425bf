// What --image can save: the sizes each format holds, checked before any
// file is made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "charart/bmp_reader.h"
#include "charart/error.h"
#include "files/paths.h"
#include "charart/image_writer.h"

using namespace charart;

namespace {

std::optional<std::string> refusal(const std::string& path, long long width, long long height)
{
    try {
        checkImageSize(path, width, height);
    } catch (const Error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace

TEST(ImageSize, EachFormatHoldsWhatItsFieldsCanSay)
{
    const std::string empty = "the picture is empty, and an empty picture cannot be saved";
    const std::string bmpFull = "too large for BMP, which stops at 4 GiB; save it as PNG";
    // A BMP file's 32-bit length: 54 header bytes plus rows padded to 4.
    const long long tallestBmpAt64 = (0xFFFFFFFFLL - 54) / 192;
    struct Case {
        const char* path;
        long long width;
        long long height;
        std::string refusal;  // a part of the message; empty: accepted
    };
    const Case cases[] = {
        {"a.bmp", 64, 18, ""},
        {"a.bmp", 0, 0, empty},
        {"a.png", 64, 0, empty},
        {"a.PNG", 0, 18, empty},
        {"a.bmp", 64, tallestBmpAt64, ""},
        {"a.bmp", 64, tallestBmpAt64 + 1, "a 64 x 22369622 picture is " + bmpFull},
        {"a.bmp", 1, 0x7FFFFFFF, bmpFull},
        // Rows are padded to 4 bytes, so one pixel takes 4 bytes a row.
        {"a.bmp", 1, (0xFFFFFFFFLL - 54) / 4, ""},
        {"a.bmp", 1, (0xFFFFFFFFLL - 54) / 4 + 1, bmpFull},
        {"a.png", 64, tallestBmpAt64 + 1, ""},
        {"a.Png", 0x7FFFFFFF, 0x7FFFFFFF, ""},
        {"a.png", 64, 0x80000000LL, "a 64 x 2147483648 picture is too large for PNG"},
        {"a.png", 0x80000000LL, 1, "too large for PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto message = refusal(c.path, c.width, c.height);
        if (c.refusal.empty()) {
            EXPECT_EQ(message, std::nullopt);
        } else {
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->rfind("\"" + std::string(c.path) + "\": cannot create: ", 0), 0u) << *message;
            EXPECT_NE(message->find(c.refusal), std::string::npos) << *message;
        }
    }
}

TEST(ImageSize, WriteImageRefusesBeforeMakingTheFile)
{
    const auto folder = std::filesystem::temp_directory_path() / ("charart-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"empty.png", "empty.bmp"}) {
        const std::string path = (folder / name).string();
        EXPECT_THROW(writeImage(Bitmap(), path), Error) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
    std::filesystem::remove_all(folder);
}
