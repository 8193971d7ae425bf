// Each C library's handle released exactly once by its trait, however it is
// moved or shared. A counting stand-in says so in any build; the real
// libraries' handles say so under AddressSanitizer, which reports a second
// release as a double free and a missing one as a leak.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fonts/font.h"
#include "fonts/font_handles.h"
#include "pictures/codec_handles.h"
#include "pictures/pixman_handle.h"
#include "text/iconv_handle.h"

namespace charart {

struct Counted {
    int references = 1;
    int releases = 0;
};

template <>
struct HandleTraits<Counted> {
    static void release(Counted* counted)
    {
        ++counted->releases;
        --counted->references;
    }
    static void reference(Counted* counted) { ++counted->references; }
};

namespace {

TEST(Handles, AUniqueHandleIsReleasedOnceWhereverItIsMoved)
{
    Counted counted;
    {
        Unique<Counted> first(&counted);
        Unique<Counted> second = std::move(first);
        Unique<Counted> third;
        third = std::move(second);
        EXPECT_EQ(counted.releases, 0);
    }
    EXPECT_EQ(counted.releases, 1);
}

TEST(Handles, EachSharedCopyGivesBackTheReferenceItTook)
{
    Counted counted;
    {
        Shared<Counted> first(&counted);
        std::vector<Shared<Counted>> copies(3, first);
        EXPECT_EQ(counted.references, 4);
        // A move takes no reference, and the moved-from copy gives none back.
        Shared<Counted> moved = std::move(copies.back());
        copies.pop_back();
        EXPECT_EQ(counted.references, 4);
        moved = first;
        EXPECT_EQ(counted.references, 4);
    }
    EXPECT_EQ(counted.references, 0);
    EXPECT_EQ(counted.releases, 5);
}

TEST(Handles, EveryLibrarysTraitReleasesItsHandle)
{
    // FreeType: a face keeps the library it was opened with, which goes
    // with the last of the face's references.
    Unique<FT_FaceRec_> face;
    {
        const FreeTypeLibrary library = openFreeType();
        const FreeTypeLibrary copy = library;
        FT_Face opened = nullptr;
        ASSERT_EQ(FT_New_Face(copy.get(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &opened), 0);
        face.reset(opened);
        FT_Reference_Library(library.get());
    }
    FT_Library library = face->glyph->library;
    EXPECT_EQ(FT_Load_Char(face.get(), 'A', FT_LOAD_RENDER), 0);
    face.reset();
    HandleTraits<FT_LibraryRec_>::release(library);
    // fontconfig
    const Unique<FcPattern> pattern(FcPatternCreate());
    ASSERT_TRUE(pattern);
    {
        FcPatternReference(pattern.get());
        const Unique<FcPattern> again(pattern.get());
    }
    const Shared<FcConfig> config(FcConfigCreate());
    ASSERT_TRUE(config);
    std::vector<Shared<FcConfig>> configs(2, config);
    const Unique<FcFontSet> set(FcFontSetCreate());
    const Unique<FcObjectSet> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    const Shared<FcCharSet> characters(FcCharSetCreate());
    const Shared<FcCharSet> sharedCharacters = characters;
    EXPECT_TRUE(set && objects && characters);
    // iconv
    const Converter converter = openConverter("UTF-8", "GBK");
    EXPECT_TRUE(converter);
    // The picture libraries.
    PngReading reader;
    {
        const Unique<PngReading> reading(&reader);
        reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        reader.info = png_create_info_struct(reader.png);
        EXPECT_TRUE(reader.info);
    }
    EXPECT_EQ(reader.png, nullptr);
    PngWriter writer;
    {
        const Unique<PngWriter> writing(&writer);
        writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        writer.info = png_create_info_struct(writer.png);
        EXPECT_TRUE(writer.info);
    }
    EXPECT_EQ(writer.png, nullptr);  // libpng clears what it destroyed
    jpeg_decompress_struct jpeg{};
    jpeg_error_mgr errors{};
    {
        const Unique<jpeg_decompress_struct> decompressing(&jpeg);
        jpeg.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&jpeg);
        EXPECT_TRUE(jpeg.mem);
    }
    EXPECT_EQ(jpeg.mem, nullptr);  // libjpeg clears what it destroyed
    std::uint32_t pixels[4] = {};
    const Unique<pixman_image_t> picture(pixman_image_create_bits(PIXMAN_x8b8g8r8, 2, 2, pixels, 8));
    ASSERT_TRUE(picture);
    const Shared<pixman_image_t> sharedPicture(pixman_image_ref(picture.get()));
    const Shared<pixman_image_t> anotherPicture = sharedPicture;
    EXPECT_TRUE(anotherPicture);
}

}  // namespace
}  // namespace charart
