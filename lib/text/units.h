#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/clusters.h"

namespace charart {

// Decodes the UTF-8 character starting at `pos` and moves `pos` past it.
// A malformed byte decodes as U+FFFD and consumes one byte, so any input
// makes progress.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// C0 and C1 controls and DEL: they keep their place in a text but draw
// nothing, and no face is asked for them (bitmap faces map glyphs there).
constexpr bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Format characters (Unicode's category Cf) that show nothing: the bidi
// controls, zero-width spaces and joiners, the byte order mark, tags. The
// few that show a mark of their own (U+00AD, the Arabic number signs) are
// not among them, as glibc's wcwidth() counts them.
bool isInvisibleFormat(char32_t c);

// Appends the UTF-8 bytes of the code point `c` (at most U+10FFFF).
void appendUtf8(char32_t c, std::string& out);

// Bytes the character takes in GBK (code page 936): 1 for ASCII and the
// code page's other single-byte characters, 2 for everything else,
// including characters GBK cannot encode.
int gbkByteWidth(char32_t c);

// Walks a text as drawing units: two single-byte characters pair up into
// one unit, any other cluster (see ClusterCursor) is a unit of its own, and
// a single-byte character that cannot pair (next to another cluster, or
// last) stands alone. Units are views into the walked text.
class UnitCursor {
public:
    explicit UnitCursor(std::string_view text);
    bool next(std::string_view& unit);

private:
    // Whether [start, end) is one single-byte character.
    bool singleByte(std::size_t start, std::size_t end) const;

    std::string_view text_;
    ClusterCursor clusters_;
    std::size_t pos_ = 0;
    // In a line with right-to-left text, only letters pair with letters and
    // digits with digits, so a unit never holds characters that run in
    // different directions.
    bool strictPairs_ = false;
};

std::vector<std::string_view> splitUnits(std::string_view text);
std::size_t countUnits(std::string_view text);

}  // namespace charart
