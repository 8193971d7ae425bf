#include "text/units.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "text/bidi.h"
#include "text/iconv_handle.h"

namespace charart {

char32_t nextCodePoint(std::string_view text, std::size_t& pos)
{
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // Three bytes, the rest of the Basic Multilingual Plane (Chinese among
    // it), decoded straight: every pass over a text reads it this way.
    if (lead >= 0xE0 && lead <= 0xEF && pos + 3 <= text.size()) {
        const unsigned char second = byte(pos + 1);
        const unsigned char third = byte(pos + 2);
        const char32_t c = char32_t(lead & 0x0F) << 12 | char32_t(second & 0x3F) << 6 | char32_t(third & 0x3F);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80 || c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {
            ++pos;
            return kReplacement;
        }
        pos += 3;
        return c;
    }
    int length;
    char32_t c;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + std::size_t(length) > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char follow = byte(pos + std::size_t(i));
        if ((follow & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        c = c << 6 | (follow & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += std::size_t(length);
    return c;
}

namespace {

// CJK Symbols and Punctuation through CJK Unified Ideographs.
constexpr char32_t kCjkBlocksFirst = 0x3000;
constexpr char32_t kCjkBlocksLast = 0x9FFF;

// The non-ASCII characters GBK writes in one byte, found by decoding each
// high byte alone: only those map to a character.
std::vector<char32_t> singleByteHighCharacters()
{
    std::vector<char32_t> found;
    const Converter converter = openConverter("UTF-32LE", "GBK");
    if (!converter)
        return found;
    const iconv_t cd = converter.get();
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        std::uint32_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && outLeft == 0)
            found.push_back(out);
    }
    return found;
}

}  // namespace

int gbkByteWidth(char32_t c)
{
    if (c < 0x80)
        return 1;
    // Every byte from 0x81 to 0xFE leads a two-byte character in GBK, so
    // only the bytes 0x80 and 0xFF can stand for a character alone, and
    // none of the CJK blocks' characters is one of them. Answering those
    // here spares a run on Chinese text loading the converter at all.
    if (c >= kCjkBlocksFirst && c <= kCjkBlocksLast)
        return 2;
    static const std::vector<char32_t> singles = singleByteHighCharacters();
    for (char32_t single : singles)
        if (single == c)
            return 1;
    return 2;
}

UnitCursor::UnitCursor(std::string_view text)
    : text_(text), clusters_(text), strictPairs_(hasRightToLeft(text))
{
}

bool UnitCursor::singleByte(std::size_t start, std::size_t end) const
{
    std::size_t pos = start;
    return gbkByteWidth(nextCodePoint(text_, pos)) == 1 && pos == end;
}

namespace {

int kindOf(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) ? 1 : std::isdigit(static_cast<unsigned char>(c)) ? 2 : 0;
}

}  // namespace

bool UnitCursor::next(std::string_view& unit)
{
    if (pos_ >= text_.size())
        return false;
    const std::size_t start = pos_;
    pos_ = clusters_.clusterEnd(start);
    if (singleByte(start, pos_) && pos_ < text_.size()) {
        const std::size_t after = clusters_.clusterEnd(pos_);
        if (singleByte(pos_, after) &&
            (!strictPairs_ || (kindOf(text_[start]) != 0 && kindOf(text_[start]) == kindOf(text_[pos_]))))
            pos_ = after;
    }
    unit = text_.substr(start, pos_ - start);
    return true;
}

std::vector<std::string_view> splitUnits(std::string_view text)
{
    std::vector<std::string_view> units;
    UnitCursor cursor(text);
    for (std::string_view unit; cursor.next(unit);)
        units.push_back(unit);
    return units;
}

std::size_t countUnits(std::string_view text)
{
    std::size_t count = 0;
    UnitCursor cursor(text);
    for (std::string_view unit; cursor.next(unit);)
        ++count;
    return count;
}

bool isInvisibleFormat(char32_t c)
{
    return c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x13430 && c <= 0x1343F) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

std::size_t cutLongCluster(std::string_view text, std::size_t pos, std::size_t end)
{
    // A character takes a byte at least, so a short cluster needs no count.
    if (end - pos <= kLongestCluster)
        return end;
    for (std::size_t count = 0; pos < end && count < kLongestCluster; ++count)
        nextCodePoint(text, pos);
    return std::min(pos, end);
}

bool fillsLongestCluster(std::string_view cluster)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < cluster.size() && count < kLongestCluster; ++count)
        nextCodePoint(cluster, pos);
    return count >= kLongestCluster;
}

void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace charart
