#include "fonts/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H


#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "fonts/colour_glyph.h"
#include "fonts/shaping.h"
#include "charart/error.h"
#include "fonts/face_stream.h"
#include "text/units.h"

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

// What a kept glyph costs besides its bits: the hash map's node and bucket,
// the shared pointer's control block and the allocator's headers.
constexpr std::size_t kKeptOverhead = 160;

// FreeType reports a failed allocation as an error like any other; going
// on would quietly draw with another face or none.
FT_Error checked(FT_Error error)
{
    if (error == FT_Err_Out_Of_Memory)
        throw std::bad_alloc();
    return error;
}

// Each byte with its bits in the opposite order.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (b & (1u << bit))
                table[b] |= std::uint8_t(0x80u >> bit);
    return table;
}();

// Eight bytes of 0 or 1 as the bits of one byte, the first lowest: the
// multiplication moves each byte's bit to its place in the top byte, and no
// two meet or carry.
std::uint8_t packEight(const std::uint8_t* ones)
{
    std::uint64_t eight;
    std::memcpy(&eight, ones, sizeof eight);
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    return std::uint8_t((eight * 0x0102040810204080ull) >> 56);
}

// Appends bits to a glyph's bits, least significant first, a 64-bit word at
// a time. The glyph's kGlyphBitsSlack spare bytes take the last word's
// overhang.
class BitPacker {
public:
    explicit BitPacker(std::uint8_t* out) : out_(out) {}
    // The low `count` bits of `bits` (at most 8; the rest clear).
    void add(std::uint8_t bits, unsigned count)
    {
        word_ |= std::uint64_t(bits) << used_;
        used_ += count;
        if (used_ >= 64) {
            store();
            used_ -= 64;
            word_ = used_ == 0 ? 0 : std::uint64_t(bits) >> (count - used_);
        }
    }
    void finish()
    {
        if (used_ > 0)
            store();
    }

private:
    void store()
    {
        std::uint64_t word = word_;
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        std::memcpy(out_, &word, sizeof word);
        out_ += sizeof word;
    }

    std::uint8_t* out_;
    std::uint64_t word_ = 0;
    unsigned used_ = 0;
};

}  // namespace

FreeTypeLibrary openFreeType()
{
    // What FT_Init_FreeType does, but with memory functions that outlive
    // the library: its own count then decides when it goes, and the last
    // FT_Done_Library leaves nothing behind.
    static FT_MemoryRec_ memory{
        nullptr,
        [](FT_Memory, long size) { return std::malloc(std::size_t(size)); },
        [](FT_Memory, void* block) { std::free(block); },
        [](FT_Memory, long, long size, void* block) { return std::realloc(block, std::size_t(size)); },
    };
    FT_Library library = nullptr;
    if (checked(FT_New_Library(&memory, &library)) != 0)
        throw Error(Error::Kind::Resource, "cannot start the font rasteriser");
    FreeTypeLibrary owned(library);
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    return owned;
}

Font::Font(FreeTypeLibrary library, std::shared_ptr<FaceList> faces, int pixelHeight)
    : library_(std::move(library)), faces_(std::move(faces)), pixelHeight_(std::max(1, pixelHeight)),
      budget_(std::max(kDefaultGlyphBudget,
                       kKeptAtAnySize * (std::size_t(pixelHeight_) * std::size_t(pixelHeight_) / 8 + kKeptOverhead)))
{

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

Font::~Font() = default;

// Face number `index`, opened at this size; null when there is no such face
// or it cannot be opened.
FT_Face Font::openFace(std::size_t index)
{
    const FaceSource* source = faces_->at(index);
    if (!source)
        return nullptr;
    if (opened_.size() <= index)
        opened_.resize(index + 1);
    Opened& opened = opened_[index];
    if (opened.tried)
        return opened.face.get();
    opened.tried = true;
    if (source->file.empty())
        return nullptr;
    opened.stream = FaceStream::open(source->file);
    FT_Face face = nullptr;
    if (!opened.stream)
        return nullptr;
    if (checked(opened.stream->openFace(library_.get(), source->index, &face)) != 0)
        return nullptr;
    opened.face.reset(face);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (checked(FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight_))) != 0 && face->num_fixed_sizes > 0)
        checked(FT_Select_Size(face, 0));
    opened.strike = hasStrike(face, pixelHeight_);
    return face;
}

// Where this face's ideographs sit, as drawn at this size, so that faces
// standing in for one another per character share one middle line.
void Font::measure(std::size_t index)
{
    if (!openFace(index))
        return;
    Opened& opened = opened_[index];
    if (opened.measured)
        return;
    opened.measured = true;
    int top = 0;
    int bottom = 0;
    for (char32_t c : kReferenceIdeographs) {
        Glyph g;
        if (FT_Get_Char_Index(opened.face.get(), FT_ULong(c)) == 0 || !load(index, c, g) || g.rows == 0)
            continue;
        top = opened.hasIdeographs ? std::max(top, g.top) : g.top;
        bottom = opened.hasIdeographs ? std::min(bottom, g.top - g.rows) : g.top - g.rows;
        opened.hasIdeographs = true;
    }
    opened.inkMiddleTwice = top + bottom;
}

bool Font::load(std::size_t faceIndex, char32_t c, Glyph& glyph)
{
    FT_Face face = openFace(faceIndex);
    if (!face)
        return false;
    return loadIndex(faceIndex, FT_Get_Char_Index(face, FT_ULong(c)), glyph);
}

bool Font::loadIndex(std::size_t faceIndex, unsigned index, Glyph& glyph)
{
    FT_Face face = openFace(faceIndex);
    if (!face)
        return false;
    // A colour face's glyphs are bitmaps at its one strike, taken in colour
    // and scaled to the em.
    const bool colour = FT_HAS_COLOR(face);
    if (checked(FT_Load_Glyph(face, FT_UInt(index), outlineLoadFlags(pixelHeight_) | (colour ? FT_LOAD_COLOR : 0))) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        glyph.fromStrike = true;
        takeColourGlyph(slot, pixelHeight_, ascent_, glyph);
        return true;
    }
    glyph.fromStrike = slot->format == FT_GLYPH_FORMAT_BITMAP;
    if (!glyph.fromStrike && checked(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) != 0)
        return false;
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;

    // Each pixel becomes ink or not here, once, so a bit keeps it. A row
    // is judged into whole bytes first, which the compiler can vectorise.
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.bits.assign((std::size_t(glyph.width) * std::size_t(glyph.rows) + 7) / 8 + kGlyphBitsSlack, 0);
    glyph.ink = false;
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    // Gray levels scaled to 0..255 before the threshold, for bitmaps of
    // fewer than 256 levels.
    const unsigned grays = gray && bitmap.num_grays != 256 ? unsigned(std::max(1, bitmap.num_grays - 1)) : 0;
    // Room for a row and eight more, so that its last pixels are packed
    // eight at a time too, the spare ones clear.
    std::vector<std::uint8_t> inked(std::size_t(glyph.width) + 8);
    BitPacker packer(glyph.bits.data());
    std::uint8_t anyInk = 0;
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* src = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        if (mono) {
            // Already a bit a pixel, the first highest: each byte reversed.
            for (int x = 0; x < glyph.width; x += 8) {
                const unsigned count = unsigned(std::min(8, glyph.width - x));
                const std::uint8_t eight = kReversedBits[src[x >> 3]] & std::uint8_t((1u << count) - 1);
                anyInk |= eight;
                packer.add(eight, count);
            }
            continue;
        }
        if (gray && grays == 0) {
            for (int x = 0; x < glyph.width; ++x)
                inked[std::size_t(x)] = src[x] >= kInkCoverage;
        } else if (gray) {
            for (int x = 0; x < glyph.width; ++x)
                inked[std::size_t(x)] = src[x] * 255u / grays >= kInkCoverage;
        } else {
            std::fill(inked.begin(), inked.end(), std::uint8_t(0));
        }
        for (int x = 0; x < glyph.width; x += 8) {
            const unsigned count = unsigned(std::min(8, glyph.width - x));
            const std::uint8_t eight = packEight(inked.data() + x) & std::uint8_t((1u << count) - 1);
            anyInk |= eight;
            packer.add(eight, count);
        }
    }
    packer.finish();
    glyph.ink = anyInk != 0;
    return true;
}

// The glyph that the first face in preference order that really draws the
// character gives; a face that maps it to an empty glyph is passed over.
// Should none draw it, the first that maps it, and failing that the
// preferred face's missing-glyph shape.
Glyph Font::render(char32_t c)
{
    ++rendered_;
    Glyph chosen;
    std::size_t chosenFace = kNoFace;
    // An emoji is looked for in colour faces first; a control is looked
    // for nowhere.
    bool found = false;
    for (int pass = isControl(c) ? 2 : prefersColourGlyph(c) ? 0 : 1; pass < 2 && !found; ++pass) {
    for (std::size_t i = 0; const FaceSource* source = faces_->at(i); ++i) {
        if (!source->mayHave(c))
            continue;
        if (pass == 0 && !(openFace(i) && FT_HAS_COLOR(openFace(i))))
            continue;
        FT_Face face = openFace(i);
        if (!face || FT_Get_Char_Index(face, FT_ULong(c)) == 0)
            continue;
        Glyph candidate;
        if (!load(i, c, candidate))
            continue;
        const bool good = drawsNothing(c) || candidate.ink;
        if (good || chosenFace == kNoFace) {
            chosen = std::move(candidate);
            chosenFace = i;
        }
        if (good) {
            found = true;
            break;
        }
    }
    }
    if (chosenFace == kNoFace) {
        // A blank character no face maps stays blank rather than showing
        // the missing-glyph box; a control takes a space's place.
        chosenFace = 0;
        load(0, drawsNothing(c) ? U' ' : c, chosen);
    }

    // Faces standing in for the preferred one are moved up or down so their
    // ideographs share its middle line.
    if (chosenFace != 0 && openFace(0)) {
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

std::shared_ptr<const Glyph> Font::glyph(char32_t c)
{
    if (auto found = kept_.find(c); found != kept_.end())
        return found->second;
    auto made = std::make_shared<Glyph>(render(c));
    made->bits.shrink_to_fit();
    const std::size_t bytes = made->bits.capacity() + kKeptOverhead;
    if (keptBytes_ + bytes <= budget_) {
        kept_.emplace(c, made);
        keptBytes_ += bytes;
    }
    return made;
}

std::shared_ptr<const Glyph> Font::glyphAt(std::size_t faceIndex, unsigned index)
{
    const std::uint64_t key = std::uint64_t(faceIndex) << 32 | index;
    if (auto found = keptByIndex_.find(key); found != keptByIndex_.end())
        return found->second;
    auto made = std::make_shared<Glyph>();
    ++rendered_;
    if (!loadIndex(faceIndex, index, *made))
        made = std::make_shared<Glyph>();
    made->face = faceIndex;
    made->bits.shrink_to_fit();
    if (made->bits.size() < kGlyphBitsSlack)
        made->bits.resize(kGlyphBitsSlack);
    const std::size_t bytes = made->bits.capacity() + kKeptOverhead;
    if (keptBytes_ + bytes <= budget_) {
        keptByIndex_.emplace(key, made);
        keptBytes_ += bytes;
    }
    return made;
}

FT_Face Font::face(std::size_t index)
{
    return openFace(index);
}

void Font::setGlyphBudget(std::size_t bytes)
{
    budget_ = bytes;
    while (keptBytes_ > budget_ && !keptByIndex_.empty()) {
        keptBytes_ -= keptByIndex_.begin()->second->bits.capacity() + kKeptOverhead;
        keptByIndex_.erase(keptByIndex_.begin());
    }
    while (keptBytes_ > budget_ && !kept_.empty()) {
        keptBytes_ -= kept_.begin()->second->bits.capacity() + kKeptOverhead;
        kept_.erase(kept_.begin());
    }
}

bool Font::has(char32_t c)
{
    if (drawsNothing(c))
        return true;
    for (std::size_t i = 0; const FaceSource* source = faces_->at(i); ++i)
        if (source->mayHave(c))
            if (FT_Face face = openFace(i); face && FT_Get_Char_Index(face, FT_ULong(c)) != 0)
                return true;
    return false;
}

const FaceSource& Font::faceFor(char32_t c)
{
    return *faces_->at(glyph(c)->face);
}

bool Font::primaryOpens()
{
    return openFace(0) != nullptr;
}

bool Font::primaryUsesBitmapStrike()
{
    return openFace(0) && opened_[0].strike;
}

}  // namespace charart
