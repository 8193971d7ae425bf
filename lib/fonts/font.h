#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/face_source.h"
#include "fonts/font_handles.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace charart {

class FaceStream;

// FreeType's library, shared through its own count by every font drawing
// with it, so that it goes only after the last of their faces.
using FreeTypeLibrary = Shared<FT_LibraryRec_>;
// Throws std::bad_alloc when FreeType cannot start for want of memory.
FreeTypeLibrary openFreeType();

// Spare bytes after a glyph's bits, so that any bit of it can be read with
// the next 63 in one 64-bit load.
inline constexpr std::size_t kGlyphBitsSlack = 8;

// A rendered glyph, placed relative to the pen position on the baseline.
// Every pixel is ink or not, so a bit keeps it: row after row, least
// significant bit first, with no padding between rows, and then
// kGlyphBitsSlack clear bytes.
struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen to the bitmap's first column
    int top = 0;   // from the baseline up to the bitmap's first row
    int width = 0;
    int rows = 0;
    bool fromStrike = false;  // drawn from the face's embedded bitmaps
    bool ink = false;         // whether any pixel is ink
    std::size_t face = 0;     // which of the font's faces drew it
    std::vector<std::uint8_t> bits;
    // A colour glyph's own colour for each pixel, row after row; empty for
    // any other glyph, which takes the ink colour.
    std::vector<std::uint32_t> colours;

    bool hasInk() const { return ink; }
    bool inkAt(int x, int y) const
    {
        const std::size_t bit = std::size_t(y) * std::size_t(width) + std::size_t(x);
        return (bits[bit >> 3] >> (bit & 7)) & 1;
    }
};

// A face name at one em height, with per-character fallback across the
// faces the name resolves to. Glyphs are rendered once and kept up to a
// budget; past it, a new glyph is handed out without being kept. A text
// cycling through a few more glyphs than fit then still finds most of them,
// where dropping the least recently used to make room would render every
// one again.
class Font {
public:
    Font(FreeTypeLibrary library, std::shared_ptr<FaceList> faces, int pixelHeight);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int pixelHeight() const { return pixelHeight_; }
    // Extent of a line of text: ascent above the baseline, descent below.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int height() const { return ascent_ + descent_; }

    // The glyph for `c`; it stays valid for as long as it is held.
    std::shared_ptr<const Glyph> glyph(char32_t c);

    // Glyph number `index` of face number `face`, as the shaper names it.
    std::shared_ptr<const Glyph> glyphAt(std::size_t face, unsigned index);
    // Face number `index`, opened at this size; null when there is none.
    FT_Face face(std::size_t index);

    // Whether some face maps `c`; a character that rightly draws nothing
    // always counts as mapped.
    bool has(char32_t c);
    // The face that draws `c` (its file and family), for diagnostics.
    const FaceSource& faceFor(char32_t c);
    const FaceSource& primary() { return *faces_->at(0); }
    const std::shared_ptr<FaceList>& faces() const { return faces_; }
    // Whether the preferred face opens, and draws from an embedded bitmap at
    // this size.
    bool primaryOpens();
    bool primaryUsesBitmapStrike();

    // What the kept glyphs may take, bitmaps and bookkeeping together. At
    // 28 points (37 pixels) a glyph takes about 300 bytes, so the default
    // keeps some 28,000: every ideograph of U+4E00..U+9FA5.
    // At a huge resolution each glyph takes much more, and rendering it
    // much longer: the budget then grows to hold at least kKeptAtAnySize
    // glyphs an em square.
    static constexpr std::size_t kDefaultGlyphBudget = std::size_t(8) << 20;
    static constexpr std::size_t kKeptAtAnySize = 64;
    void setGlyphBudget(std::size_t bytes);
    std::size_t keptGlyphs() const { return kept_.size(); }
    std::size_t keptBytes() const { return keptBytes_; }
    // How many glyphs have been rendered, counting those rendered again
    // after being dropped for the budget.
    std::size_t renderedGlyphs() const { return rendered_; }

private:
    struct Opened {
        // The face file and FreeType's stream over it, which the face reads
        // from for as long as it lives.
        std::unique_ptr<FaceStream> stream;
        Unique<FT_FaceRec_> face;
        bool tried = false;
        bool strike = false;       // has an embedded bitmap at this size
        bool measured = false;
        int inkMiddleTwice = 0;    // top + bottom of its ideographs' ink, in pixels above the baseline
        bool hasIdeographs = false;
    };

    FT_Face openFace(std::size_t index);
    void measure(std::size_t index);
    bool load(std::size_t faceIndex, char32_t c, Glyph& glyph);
    bool loadIndex(std::size_t faceIndex, unsigned index, Glyph& glyph);
    Glyph render(char32_t c);

    // Declared first, so that it goes last.
    FreeTypeLibrary library_;
    std::shared_ptr<FaceList> faces_;
    std::deque<Opened> opened_;
    int pixelHeight_;
    int ascent_ = 0;
    int descent_ = 0;

    std::unordered_map<char32_t, std::shared_ptr<const Glyph>> kept_;
    std::unordered_map<std::uint64_t, std::shared_ptr<const Glyph>> keptByIndex_;
    std::size_t keptBytes_ = 0;
    std::size_t budget_;
    std::size_t rendered_ = 0;
};

}  // namespace charart
