#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_library.h"

typedef struct FT_FaceRec_* FT_Face;

namespace charart {

// Coverage of a glyph's pixels, a byte each (0 or 255, since every pixel
// is ink or not), row after row. A font keeps its glyphs a bit per pixel;
// the bytes are made the first time they are read, so asking only for a
// glyph's size or place costs nothing more. A copy has bytes of its own.
class Coverage {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    Coverage() = default;
    Coverage(const Coverage& other) : bytes_(other.begin(), other.end()), size_(other.size_) {}
    Coverage& operator=(const Coverage& other);

    const std::uint8_t* data() const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    bool operator==(const Coverage& other) const;

private:
    friend class Font;
    // Stands for `pixels` pixels packed in `bits`, which must outlive the
    // next read.
    void refer(const std::uint8_t* bits, std::size_t pixels);

    mutable std::vector<std::uint8_t> bytes_;
    mutable const std::uint8_t* bits_ = nullptr;  // set while not yet unpacked
    std::size_t size_ = 0;
};

// A rendered glyph: its pixels' coverage, placed relative to the pen
// position on the baseline.
struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen to the bitmap's first column
    int top = 0;   // from the baseline up to the bitmap's first row
    int width = 0;
    int rows = 0;
    Coverage coverage;
    bool fromStrike = false;  // drawn from the face's embedded bitmaps

    bool hasInk() const;
};

// A face name at one em height, with per-character fallback across the
// faces the name resolves to. Glyphs are rendered once and kept, a bit per
// pixel, up to a budget; the least recently used go first. Not safe for
// concurrent use.
class Font {
public:
    // The faces after the ones a font starts with, asked for only when a
    // character is missing from all of those.
    using MoreFaces = std::function<std::vector<FaceSource>()>;

    Font(FT_Library library, std::vector<FaceSource> faces, int pixelHeight, MoreFaces more = {});
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int pixelHeight() const { return pixelHeight_; }
    // Extent of a line of text: ascent above the baseline, descent below.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int height() const { return ascent_ + descent_; }

    // The glyph for `c`. The reference stays valid until the next call of
    // glyph() or faceFor().
    const Glyph& glyph(char32_t c);

    // The face that draws `c` (its file and family), for diagnostics.
    const FaceSource& faceFor(char32_t c);
    const FaceSource& primary() const { return faces_.front(); }
    // Whether the preferred face draws from an embedded bitmap at this size.
    bool primaryUsesBitmapStrike();

    // What the kept glyphs may take, bitmaps and bookkeeping together. At
    // 28 points (37 pixels) a glyph takes about 300 bytes, so the default
    // keeps some 28,000: every ideograph of U+4E00..U+9FA5.
    static constexpr std::size_t kDefaultGlyphBudget = std::size_t(8) << 20;
    void setGlyphBudget(std::size_t bytes);
    std::size_t keptGlyphs() const { return kept_.size(); }
    std::size_t keptBytes() const { return keptBytes_; }

private:
    struct Opened {
        FT_Face face = nullptr;
        bool tried = false;
        bool strike = false;       // has an embedded bitmap at this size
        bool measured = false;
        int inkMiddleTwice = 0;    // top + bottom of its ideographs' ink, in pixels above the baseline
        bool hasIdeographs = false;
    };

    // A glyph as kept: its pixels row after row, a bit each (least
    // significant first), with no padding between rows.
    struct Kept {
        int advance = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        bool fromStrike = false;
        bool ink = false;
        std::size_t face = 0;
        std::uint64_t used = 0;  // when last asked for, on useClock_
        std::vector<std::uint8_t> bits;
    };

    FT_Face openFace(std::size_t index);
    bool haveFace(std::size_t index);
    void measure(std::size_t index);
    bool load(std::size_t faceIndex, char32_t c, Kept& glyph);
    Kept render(char32_t c);
    const Kept& find(char32_t c);
    void evict();

    FT_Library library_;
    std::deque<FaceSource> faces_;  // references to its items stay valid as it grows
    MoreFaces more_;
    std::vector<Opened> opened_;
    int pixelHeight_;
    int ascent_ = 0;
    int descent_ = 0;

    std::unordered_map<char32_t, Kept> kept_;
    std::uint64_t useClock_ = 0;
    std::size_t keptBytes_ = 0;
    std::size_t budget_ = kDefaultGlyphBudget;

    // The glyph last handed out; its coverage refers to the kept bits.
    Glyph shown_;
    char32_t shownCharacter_ = 0;
    bool showing_ = false;
    std::size_t shownFace_ = 0;
};

}  // namespace charart
