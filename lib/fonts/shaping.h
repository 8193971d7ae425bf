#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace charart {

class Font;
struct Glyph;

// A text shaped in one face: its glyphs in visual order, left to right,
// each placed from the run's left edge and the baseline.
struct ShapedRun {
    struct Placed {
        std::shared_ptr<const Glyph> glyph;
        int pen = 0;   // pixels from the run's left edge
        int rise = 0;  // pixels up from the baseline
    };
    std::vector<Placed> glyphs;
    int width = 0;  // the run's advance
};

// Shapes text with HarfBuzz in the faces of one font: marks on their bases,
// conjuncts, stacked vowels and tone marks, joined letters, emoji
// sequences. The face is the first of the font's faces, in its order of
// preference and fallback, that has every character of the text; failing
// that, the preferred face draws its missing glyphs.
class Shaper {
public:
    explicit Shaper(Font& font);
    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // `text` in logical order; its script and direction are found from it.
    ShapedRun shape(std::string_view text);

private:
    struct Faces;
    [[maybe_unused]] Font& font_;  // unused where the page draws without shaping
    std::unique_ptr<Faces> faces_;
};

// Whether a drawing unit draws character by character: a single
// character, or ASCII. Any other cluster is shaped, once composed.
bool drawsByCharacter(std::string_view unit);

// Whether any unit of a text with these characters may need shaping.
bool mayNeedShaping(std::string_view characters);

// Whether the character shows as an emoji by default, so a colour face is
// preferred for it.
bool prefersColourGlyph(char32_t c);

// Whether the character belongs to a script that a line draws as one shaped
// run rather than a cell a letter: those whose letters join (Arabic,
// Syriac, N'Ko, Mongolian), and Hebrew, whose letters sit as close as
// theirs and are read in the same direction; and those whose letters
// stack, reorder and join into syllables (Devanagari and the other Indic
// scripts, Sinhala, Thai, Lao, Tibetan, Myanmar, Khmer), which a cell a
// cluster pulls apart.
// Characters of one such script share a number, other than 0, and its
// digits, which run left to right, another; any other character is 0.
int runScript(char32_t c);
inline bool drawnAsRun(char32_t c) { return runScript(c) != 0; }

}  // namespace charart
