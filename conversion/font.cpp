#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace charart {

namespace {

constexpr std::size_t kNoFace = std::size_t(-1);

// Ideographs that span the whole ideographic box in every Chinese face,
// traditional-only ones included.
constexpr char32_t kReferenceIdeographs[] = {U'中', U'田', U'回', U'国', U'口'};

bool hasStrike(FT_Face face, int pixelHeight)
{
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        if ((face->available_sizes[i].y_ppem + 32) >> 6 == pixelHeight)
            return true;
    return false;
}

// Characters that rightly draw nothing; any other character whose glyph is
// empty is looked for in the next face.
bool drawsNothing(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 ||
           c == 0xFEFF || c == 0xFFA0 || c == 0x115F || c == 0x1160;
}

// Every pixel that is not pure white becomes ink, so the rasteriser decides
// whether the art can be read. One rule, chosen by reading the art back with
// tesseract for all eight faces at all four sizes (bench/legibility.py):
// - a face's own bitmap strike, hand-tuned for exactly that pixel size,
//   whenever it has one;
// - otherwise the outline in 256 levels, a pixel becoming ink when at least
//   a quarter of it is covered. Two-level rendering (ink at half coverage)
//   breaks the hairlines of Song, FangSong and Kai faces, and keeping the
//   smoothing turns every faint edge pixel solid, so strokes fatten until
//   small characters clog: both read back worse, smoothing drawing level
//   only at 28 points;
// - hinted lightly (horizontal strokes snapped to whole rows) from 17 pixels
//   up, and not at all below: at 16 pixels a dense ideograph has more
//   horizontal strokes than rows, and snapping merges neighbours (墨, 春)
//   where unhinted coverage keeps their gaps.
constexpr int kLargestUnhintedPixelHeight = 16;
constexpr unsigned kInkCoverage = 64;

FT_Int32 outlineLoadFlags(int pixelHeight)
{
    return pixelHeight <= kLargestUnhintedPixelHeight ? FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_HINTING
                                                      : FT_LOAD_TARGET_LIGHT;
}

// A byte of kept bits, least significant first, as the eight coverage
// bytes it stands for, in one word laid out as memory holds it.
constexpr auto kUnpacked = [] {
    constexpr bool littleEndian = std::endian::native == std::endian::little;
    std::array<std::uint64_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0; bit < 8; ++bit)
            if ((byte >> bit) & 1)
                table[byte] |= std::uint64_t(0xFF) << (littleEndian ? 8 * bit : 56 - 8 * bit);
    return table;
}();

// What a kept glyph costs besides its bits: the hash map's node and bucket,
// and the allocator's headers for the node and for the bits.
constexpr std::size_t kKeptOverhead = 128;

}  // namespace

void Coverage::refer(const std::uint8_t* bits, std::size_t pixels)
{
    bits_ = bits;
    size_ = pixels;
}

const std::uint8_t* Coverage::data() const
{
    if (bits_) {
        // Eight bytes at a time: the last step may write up to seven past
        // the end, so there is room for them until the size is set.
        const std::uint8_t* const bits = bits_;
        const std::size_t packed = (size_ + 7) / 8;
        bytes_.resize(packed * 8);
        std::uint8_t* out = bytes_.data();
        for (std::size_t i = 0; i < packed; ++i, out += 8)
            std::memcpy(out, &kUnpacked[bits[i]], 8);
        bytes_.resize(size_);
        bits_ = nullptr;
    }
    return bytes_.data();
}

Coverage& Coverage::operator=(const Coverage& other)
{
    if (this != &other) {
        bytes_.assign(other.begin(), other.end());
        bits_ = nullptr;
        size_ = other.size_;
    }
    return *this;
}

bool Coverage::operator==(const Coverage& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool Glyph::hasInk() const
{
    return std::any_of(coverage.begin(), coverage.end(), [](std::uint8_t a) { return a != 0; });
}

Font::Font(FT_Library library, std::vector<FaceSource> faces, int pixelHeight, MoreFaces more)
    : library_(library), faces_(faces.begin(), faces.end()), more_(std::move(more)),
      pixelHeight_(std::max(1, pixelHeight))
{
    if (faces_.empty())
        faces_.push_back(FaceSource{});
    opened_.resize(faces_.size());

    // The extent box is one em tall, with the primary face's ideographs
    // centred in it, as the Chinese faces the font table names are built:
    // their Windows ascent and descent add up to the em. A cell is only one
    // to three pixels taller than the em, so a taller box (many free faces
    // reserve room for accents) would push every glyph down into the next
    // cell, where that cell's box paints over its foot.
    FT_Face face = openFace(0);
    if (!face) {
        ascent_ = pixelHeight_;
        return;
    }
    measure(0);
    const Opened& primary = opened_[0];
    if (primary.hasIdeographs) {
        ascent_ = (primary.inkMiddleTwice + pixelHeight_ + 1) / 2;
    } else {
        const long span = long(face->ascender) - long(face->descender);
        ascent_ = span > 0 ? int((long(face->ascender) * pixelHeight_ + span / 2) / span) : pixelHeight_;
    }
    ascent_ = std::clamp(ascent_, 0, 2 * pixelHeight_);
    descent_ = std::max(0, pixelHeight_ - ascent_);
}

Font::~Font()
{
    for (const Opened& opened : opened_)
        if (opened.face)
            FT_Done_Face(opened.face);
}

// Whether there is a face number `index`, asking for the faces after the
// first ones when it is the first beyond them.
bool Font::haveFace(std::size_t index)
{
    if (index < faces_.size())
        return true;
    if (!more_)
        return false;
    const MoreFaces more = std::move(more_);
    more_ = nullptr;
    for (FaceSource& face : more())
        faces_.push_back(std::move(face));
    opened_.resize(faces_.size());
    return index < faces_.size();
}

FT_Face Font::openFace(std::size_t index)
{
    Opened& opened = opened_[index];
    if (opened.tried)
        return opened.face;
    opened.tried = true;
    if (faces_[index].file.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, faces_[index].file.c_str(), faces_[index].index, &face) != 0)
        return nullptr;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight_)) != 0 && face->num_fixed_sizes > 0)
        FT_Select_Size(face, 0);
    opened.face = face;
    opened.strike = hasStrike(face, pixelHeight_);
    return face;
}

// Where this face's ideographs sit, as drawn at this size, so that faces
// standing in for one another per character share one middle line.
void Font::measure(std::size_t index)
{
    Opened& opened = opened_[index];
    if (opened.measured)
        return;
    opened.measured = true;
    if (!openFace(index))
        return;
    int top = 0;
    int bottom = 0;
    for (char32_t c : kReferenceIdeographs) {
        Kept g;
        if (FT_Get_Char_Index(opened.face, FT_ULong(c)) == 0 || !load(index, c, g) || g.rows == 0)
            continue;
        top = opened.hasIdeographs ? std::max(top, g.top) : g.top;
        bottom = opened.hasIdeographs ? std::min(bottom, g.top - g.rows) : g.top - g.rows;
        opened.hasIdeographs = true;
    }
    opened.inkMiddleTwice = top + bottom;
}

bool Font::load(std::size_t faceIndex, char32_t c, Kept& glyph)
{
    FT_Face face = openFace(faceIndex);
    if (!face)
        return false;
    if (FT_Load_Char(face, FT_ULong(c), outlineLoadFlags(pixelHeight_)) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    glyph.fromStrike = slot->format == FT_GLYPH_FORMAT_BITMAP;
    if (!glyph.fromStrike && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;

    // Each pixel becomes ink or not here, once, so a bit keeps it.
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.bits.assign((std::size_t(glyph.width) * std::size_t(glyph.rows) + 7) / 8, 0);
    glyph.ink = false;
    std::size_t bit = 0;
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* src = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x, ++bit) {
            unsigned coverage = 0;
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO:
                coverage = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_GRAY:
                coverage = bitmap.num_grays == 256 ? src[x] : src[x] * 255u / unsigned(std::max(1, bitmap.num_grays - 1));
                break;
            default:
                break;
            }
            if (coverage >= kInkCoverage) {
                glyph.bits[bit >> 3] |= std::uint8_t(1u << (bit & 7));
                glyph.ink = true;
            }
        }
    }
    return true;
}

// The glyph that the first face in preference order that really draws the
// character gives; a face that maps it to an empty glyph is passed over.
// Should none draw it, the first that maps it, and failing that the
// preferred face's missing-glyph shape.
Font::Kept Font::render(char32_t c)
{
    Kept chosen;
    std::size_t chosenFace = kNoFace;
    for (std::size_t i = 0; haveFace(i); ++i) {
        if (!faces_[i].mayHave(c))
            continue;
        FT_Face face = openFace(i);
        if (!face || FT_Get_Char_Index(face, FT_ULong(c)) == 0)
            continue;
        Kept candidate;
        if (!load(i, c, candidate))
            continue;
        const bool good = drawsNothing(c) || candidate.ink;
        if (good || chosenFace == kNoFace) {
            chosen = std::move(candidate);
            chosenFace = i;
        }
        if (good)
            break;
    }
    if (chosenFace == kNoFace) {
        // A blank character no face maps (a tab, say) stays blank rather than
        // showing the missing-glyph box.
        chosenFace = 0;
        load(0, drawsNothing(c) ? U' ' : c, chosen);
    }

    // Faces standing in for the preferred one are moved up or down so their
    // ideographs share its middle line.
    if (chosenFace != 0) {
        measure(0);
        measure(chosenFace);
        if (opened_[0].hasIdeographs && opened_[chosenFace].hasIdeographs) {
            const int difference = opened_[0].inkMiddleTwice - opened_[chosenFace].inkMiddleTwice;
            chosen.top += difference >= 0 ? (difference + 1) / 2 : -((1 - difference) / 2);
        }
    }
    // Only ASCII characters share a unit, and so a baseline, with a
    // neighbour; any other character has its cell to itself, so a glyph
    // that would cross the box edge (into the cell above, or under the next
    // unit's box) is moved inside it when it fits.
    if (c >= 0x80 && chosen.rows > 0) {
        const int first = ascent_ - chosen.top;
        const int height = ascent_ + descent_;
        if (first < 0 || chosen.rows > height)
            chosen.top = ascent_;
        else if (first + chosen.rows > height)
            chosen.top += first + chosen.rows - height;
    }
    chosen.face = chosenFace;
    return chosen;
}

const Font::Kept& Font::find(char32_t c)
{
    if (auto found = kept_.find(c); found != kept_.end()) {
        found->second.used = ++useClock_;
        return found->second;
    }
    Kept& kept = kept_.emplace(c, render(c)).first->second;
    kept.bits.shrink_to_fit();
    kept.used = ++useClock_;
    keptBytes_ += kept.bits.capacity() + kKeptOverhead;
    if (keptBytes_ > budget_)
        evict();
    return kept;
}

// The least recently used glyphs, down to three quarters of the budget, so
// that the sort this takes is paid once for many glyphs; never the glyph
// last asked for, nor the one shown (its coverage may still be read).
void Font::evict()
{
    std::vector<std::pair<std::uint64_t, char32_t>> byAge;
    byAge.reserve(kept_.size());
    for (const auto& [c, kept] : kept_)
        byAge.emplace_back(kept.used, c);
    std::sort(byAge.begin(), byAge.end());
    const std::size_t target = budget_ - budget_ / 4;
    for (const auto& [used, c] : byAge) {
        if (keptBytes_ <= target || used == useClock_)
            break;
        if (showing_ && c == shownCharacter_)
            continue;
        const auto oldest = kept_.find(c);
        keptBytes_ -= oldest->second.bits.capacity() + kKeptOverhead;
        kept_.erase(oldest);
    }
}

void Font::setGlyphBudget(std::size_t bytes)
{
    budget_ = bytes;
    if (keptBytes_ > budget_)
        evict();
}

const Glyph& Font::glyph(char32_t c)
{
    // Drawing a unit asks for the same glyph twice in a row (its width,
    // then its pixels).
    if (showing_ && shownCharacter_ == c)
        return shown_;
    const Kept& kept = find(c);
    shown_.advance = kept.advance;
    shown_.left = kept.left;
    shown_.top = kept.top;
    shown_.width = kept.width;
    shown_.rows = kept.rows;
    shown_.fromStrike = kept.fromStrike;
    shown_.coverage.refer(kept.bits.data(), std::size_t(kept.width) * std::size_t(kept.rows));
    shownFace_ = kept.face;
    shownCharacter_ = c;
    showing_ = true;
    return shown_;
}

const FaceSource& Font::faceFor(char32_t c)
{
    glyph(c);
    return faces_[shownFace_];
}

bool Font::primaryUsesBitmapStrike()
{
    return openFace(0) && opened_[0].strike;
}

}  // namespace charart
