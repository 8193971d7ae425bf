#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace charart {

namespace {

bool hasStrike(FT_Face face, int pixelHeight)
{
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        if ((face->available_sizes[i].y_ppem + 32) >> 6 == pixelHeight)
            return true;
    return false;
}

// Every pixel that is not pure white becomes ink, so a smoothed edge turns
// into a solid fringe that thickens strokes until small characters clog.
// Two-level rendering keeps strokes one pixel wide where the designer put
// them: a face's own bitmap strike when it has one at this size (hand-tuned
// for exactly this), otherwise the hinted outline rendered in two levels.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

void copyCoverage(const FT_Bitmap& bitmap, Glyph& glyph)
{
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* src = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        std::uint8_t* dst = glyph.coverage.data() + std::size_t(y) * std::size_t(glyph.width);
        for (int x = 0; x < glyph.width; ++x) {
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO:
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_GRAY:
                dst[x] = bitmap.num_grays == 256
                             ? src[x]
                             : std::uint8_t(src[x] * 255 / std::max(1, bitmap.num_grays - 1));
                break;
            default:
                dst[x] = 0;
            }
        }
    }
}

}  // namespace

Font::Font(FT_Library library, std::vector<FaceSource> faces, int pixelHeight)
    : library_(library), faces_(std::move(faces)), opened_(faces_.size(), nullptr),
      pixelHeight_(std::max(1, pixelHeight))
{
    if (faces_.empty())
        faces_.push_back(FaceSource{});
    opened_.resize(faces_.size(), nullptr);
    FT_Face face = openFace(0);
    if (!face) {
        ascent_ = pixelHeight_;
        return;
    }
    // Line extent as Windows computes it: the OS/2 table's Windows ascent
    // and descent, scaled to the em; the size metrics otherwise.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && face->units_per_EM > 0 && !hasStrike(face, pixelHeight_)) {
        const double scale = double(pixelHeight_) / face->units_per_EM;
        ascent_ = int(std::ceil(os2->usWinAscent * scale - 1e-9));
        descent_ = int(std::ceil(os2->usWinDescent * scale - 1e-9));
    } else {
        ascent_ = int((face->size->metrics.ascender + 63) >> 6);
        descent_ = int((-face->size->metrics.descender + 63) >> 6);
    }
    if (ascent_ + descent_ <= 0)
        ascent_ = pixelHeight_;
}

Font::~Font()
{
    for (FT_Face face : opened_)
        if (face)
            FT_Done_Face(face);
}

FT_Face Font::openFace(std::size_t index)
{
    if (opened_[index] || faces_[index].file.empty())
        return opened_[index];
    FT_Face face = nullptr;
    if (FT_New_Face(library_, faces_[index].file.c_str(), faces_[index].index, &face) != 0)
        return nullptr;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight_)) != 0 && face->num_fixed_sizes > 0)
        FT_Select_Size(face, 0);
    opened_[index] = face;
    return face;
}

std::size_t Font::faceIndexFor(char32_t c)
{
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const FcCharSet* charset = faces_[i].charset;
        if (charset ? !FcCharSetHasChar(charset, FcChar32(c)) : false)
            continue;
        FT_Face face = openFace(i);
        if (face && FT_Get_Char_Index(face, FT_ULong(c)) != 0)
            return i;
    }
    return 0;
}

const FaceSource& Font::faceFor(char32_t c)
{
    return faces_[faceIndexFor(c)];
}

bool Font::primaryUsesBitmapStrike()
{
    FT_Face face = openFace(0);
    return face && hasStrike(face, pixelHeight_);
}

Glyph Font::render(std::size_t faceIndex, char32_t c)
{
    Glyph glyph;
    FT_Face face = openFace(faceIndex);
    if (!face)
        return glyph;
    if (FT_Load_Char(face, FT_ULong(c), kLoadFlags) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    copyCoverage(slot->bitmap, glyph);
    return glyph;
}

const Glyph& Font::glyph(char32_t c)
{
    auto found = glyphs_.find(c);
    if (found != glyphs_.end())
        return found->second;
    return glyphs_.emplace(c, render(faceIndexFor(c), c)).first->second;
}

}  // namespace charart
