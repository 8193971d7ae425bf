#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace charart {

// Decodes the UTF-8 character starting at `pos` and moves `pos` past it.
// A malformed byte decodes as U+FFFD and consumes one byte, so any input
// makes progress.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// Appends the UTF-8 bytes of the code point `c` (at most U+10FFFF).
void appendUtf8(char32_t c, std::string& out);

// Bytes the character takes in GBK (code page 936): 1 for ASCII and the
// code page's other single-byte characters, 2 for everything else,
// including characters GBK cannot encode.
int gbkByteWidth(char32_t c);

// Walks a text as drawing units: two single-byte characters pair up into
// one unit, a double-byte character is a unit of its own, and a single-byte
// character that cannot pair (next to a double-byte one, or last) stands
// alone. Units are views into the walked text.
class UnitCursor {
public:
    explicit UnitCursor(std::string_view text) : text_(text) {}
    bool next(std::string_view& unit);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::vector<std::string_view> splitUnits(std::string_view text);
std::size_t countUnits(std::string_view text);

}  // namespace charart
