#include "fonts/shaping.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <new>
#include <vector>

#include "fonts/font.h"
#include "fonts/shaping_handles.h"
#include "text/bidi.h"
#include "text/clusters.h"
#include "text/units.h"

namespace charart {

namespace {

// Characters that draw nothing of their own and that a face need not map
// for the text to be its: joiners, variation selectors, tags.
bool ignorable(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0000 && c <= 0xE0FFF) || c == 0x034F || c == 0x180B || c == 0x180C || c == 0x180D ||
           c == 0x180E || c == 0x180F;
}

bool anyStrongRightToLeft(const std::vector<char32_t>& characters)
{
    for (char32_t c : characters) {
        if (strongRightToLeft(c))
            return true;
    }
    return false;
}

using HbFont = Unique<hb_font_t>;
using HbBuffer = Unique<hb_buffer_t>;

int roundedPixels(hb_position_t position)
{
    return int((position + 32) >> 6);
}

}  // namespace

struct Shaper::Faces {
    std::vector<HbFont> fonts;  // by face number, made on first use
};

Shaper::Shaper(Font& font) : font_(font), faces_(std::make_unique<Faces>()) {}
Shaper::~Shaper() = default;

ShapedRun Shaper::shape(std::string_view text)
{
    std::vector<char32_t> characters;
    for (std::size_t pos = 0; pos < text.size();)
        characters.push_back(nextCodePoint(text, pos));

    // An emoji sequence looks for a colour face first.
    bool emoji = false;
    for (char32_t c : characters)
        emoji = emoji || c == 0xFE0F || prefersColourGlyph(c);
    std::size_t chosen = 0;
    bool found = false;
    for (int pass = emoji ? 0 : 1; pass < 2 && !found; ++pass) {
    for (std::size_t i = 0;; ++i) {
        const FaceSource* source = font_.faces()->at(i);
        if (!source)
            break;
        bool listed = true;
        for (char32_t c : characters)
            listed = listed && (ignorable(c) || source->mayHave(c));
        FT_Face face = listed ? font_.face(i) : nullptr;
        if (!face || (pass == 0 && !FT_HAS_COLOR(face)))
            continue;
        bool all = true;
        for (char32_t c : characters)
            if (!ignorable(c) && FT_Get_Char_Index(face, FT_ULong(c)) == 0) {
                all = false;
                break;
            }
        if (all) {
            chosen = i;
            found = true;
            break;
        }
    }
    }
    ShapedRun run;
    FT_Face face = font_.face(chosen);
    if (!face)
        return run;
    if (faces_->fonts.size() <= chosen)
        faces_->fonts.resize(chosen + 1);
    HbFont& hbFont = faces_->fonts[chosen];
    if (!hbFont) {
        hbFont.reset(hb_ft_font_create_referenced(face));
        if (!hbFont)
            throw std::bad_alloc();
        // Advances and positions measured as the glyphs are drawn.
        hb_ft_font_set_load_flags(hbFont.get(), FT_LOAD_NO_HINTING);
    }
    const HbBuffer buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    // The direction guessed is the script's, but numbers run left to right
    // in every script.
    if (hb_buffer_get_direction(buffer.get()) == HB_DIRECTION_RTL && !anyStrongRightToLeft(characters))
        hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    if (!hb_buffer_allocation_successful(buffer.get()))
        throw std::bad_alloc();
    hb_shape(hbFont.get(), buffer.get(), nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    hb_position_t pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        ShapedRun::Placed placed;
        placed.glyph = font_.glyphAt(chosen, infos[i].codepoint);
        placed.pen = roundedPixels(pen + positions[i].x_offset);
        placed.rise = roundedPixels(positions[i].y_offset);
        run.glyphs.push_back(std::move(placed));
        pen += positions[i].x_advance;
    }
    run.width = roundedPixels(pen);
    return run;
}

bool drawsByCharacter(std::string_view unit)
{
    std::size_t pos = 0;
    nextCodePoint(unit, pos);
    if (pos >= unit.size())
        return true;
    for (char byte : unit)
        if (byte & 0x80)
            return false;
    return true;
}

int runScript(char32_t c)
{
    enum { Other, Hebrew, Arabic, Syriac, Nko, Mongolian, HanifiRohingya, ArabicDigits, NkoDigits, MongolianDigits,
           HanifiRohingyaDigits, Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada, Malayalam,
           Sinhala, Thai, Lao, Tibetan, Myanmar, Khmer };
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
        return ArabicDigits;
    if (c >= 0x07C0 && c <= 0x07C9)
        return NkoDigits;
    if (c >= 0x1810 && c <= 0x1819)
        return MongolianDigits;
    if (c >= 0x10D30 && c <= 0x10D39)
        return HanifiRohingyaDigits;
    if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F))
        return Hebrew;
    if ((c >= 0x0700 && c <= 0x074F) || (c >= 0x0860 && c <= 0x086F))
        return Syriac;
    if (c >= 0x07C0 && c <= 0x07FF)
        return Nko;
    if ((c >= 0x0600 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC))
        return Arabic;
    if (c >= 0x1800 && c <= 0x18AF)
        return Mongolian;
    if (c >= 0x10D00 && c <= 0x10D3F)
        return HanifiRohingya;
    // The scripts whose letters stack and reorder: each of India's blocks
    // of 128 (Devanagari to Malayalam), then Sinhala to Tibetan, written
    // left to right with their own digits.
    if (c >= 0x0900 && c <= 0x0D7F) {
        static constexpr int kIndic[] = {Devanagari, Bengali, Gurmukhi, Gujarati, Oriya,
                                         Tamil, Telugu, Kannada, Malayalam};
        return kIndic[(c - 0x0900) / 0x80];
    }
    if (c >= 0xA8E0 && c <= 0xA8FF)
        return Devanagari;
    if (c >= 0x0D80 && c <= 0x0DFF)
        return Sinhala;
    if (c >= 0x0E00 && c <= 0x0E7F)
        return Thai;
    if (c >= 0x0E80 && c <= 0x0EFF)
        return Lao;
    if (c >= 0x0F00 && c <= 0x0FFF)
        return Tibetan;
    if ((c >= 0x1000 && c <= 0x109F) || (c >= 0xA9E0 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAA7F))
        return Myanmar;
    if ((c >= 0x1780 && c <= 0x17FF) || (c >= 0x19E0 && c <= 0x19FF))
        return Khmer;
    return Other;
}

}  // namespace charart
