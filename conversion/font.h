#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_library.h"

typedef struct FT_FaceRec_* FT_Face;

namespace charart {

// A rendered glyph: coverage 0..255 per pixel, placed relative to the pen
// position on the baseline.
struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen to the bitmap's first column
    int top = 0;   // from the baseline up to the bitmap's first row
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
    bool fromStrike = false;  // drawn from the face's embedded bitmaps

    bool hasInk() const;
};

// A face name at one em height, with per-character fallback across the
// faces the name resolves to. Glyphs are rendered once and kept. Not safe
// for concurrent use.
class Font {
public:
    Font(FT_Library library, std::vector<FaceSource> faces, int pixelHeight);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int pixelHeight() const { return pixelHeight_; }
    // Extent of a line of text: ascent above the baseline, descent below.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int height() const { return ascent_ + descent_; }

    const Glyph& glyph(char32_t c);

    // The face that draws `c` (its file and family), for diagnostics.
    const FaceSource& faceFor(char32_t c);
    const FaceSource& primary() const { return faces_.front(); }
    // Whether the preferred face draws from an embedded bitmap at this size.
    bool primaryUsesBitmapStrike();

private:
    struct Opened {
        FT_Face face = nullptr;
        bool tried = false;
        bool strike = false;       // has an embedded bitmap at this size
        bool measured = false;
        int inkMiddleTwice = 0;    // top + bottom of its ideographs' ink, in pixels above the baseline
        bool hasIdeographs = false;
    };

    FT_Face openFace(std::size_t index);
    void measure(std::size_t index);
    std::size_t faceIndexFor(char32_t c);
    bool load(std::size_t faceIndex, char32_t c, Glyph& glyph);

    FT_Library library_;
    std::vector<FaceSource> faces_;
    std::vector<Opened> opened_;
    int pixelHeight_;
    int ascent_ = 0;
    int descent_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<char32_t, std::size_t> faceOf_;
};

}  // namespace charart
