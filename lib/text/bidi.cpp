#include "text/bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "text/units.h"

namespace charart {

namespace {

// Characters of right-to-left scripts and the marks and controls that make
// text right to left.
bool mayBeRightToLeft(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067 ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF);
}

// FriBidi keeps explicit levels up to 125, but isolates nested past that
// make it write outside its own stack. An opener raises the level by one or
// two, so 60 of them stay within it.
constexpr std::size_t kDeepestNesting = 60;

bool opens(FriBidiCharType type)
{
    return type == FRIBIDI_TYPE_LRE || type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_LRO ||
           type == FRIBIDI_TYPE_RLO || type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI ||
           type == FRIBIDI_TYPE_FSI;
}

bool isolates(FriBidiCharType type)
{
    return type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI;
}

// Openers nested deeper than kDeepestNesting, and the closers that match
// them, become boundary neutrals, which the algorithm passes over: text that
// deep is laid out as at the deepest level kept. Closers match as the
// algorithm matches them: a PDI closes its isolate and whatever is open
// inside it, a PDF only an embedding directly open.
void keepNestingShallow(std::vector<FriBidiCharType>& types)
{
    struct Open {
        bool isolate;
        bool dropped;
    };
    std::vector<Open> open;
    std::size_t kept = 0;
    std::size_t openIsolates = 0;
    const auto close = [&] {
        kept -= open.back().dropped ? 0 : 1;
        openIsolates -= open.back().isolate ? 1 : 0;
        const bool dropped = open.back().dropped;
        open.pop_back();
        return dropped;
    };
    for (FriBidiCharType& type : types) {
        if (opens(type)) {
            const bool dropped = kept >= kDeepestNesting;
            open.push_back({isolates(type), dropped});
            kept += dropped ? 0 : 1;
            openIsolates += isolates(type) ? 1 : 0;
            if (dropped)
                type = FRIBIDI_TYPE_BN;
        } else if (type == FRIBIDI_TYPE_PDF) {
            if (!open.empty() && !open.back().isolate && close())
                type = FRIBIDI_TYPE_BN;
        } else if (type == FRIBIDI_TYPE_PDI && openIsolates > 0) {
            while (!open.back().isolate)
                close();
            if (close())
                type = FRIBIDI_TYPE_BN;
        }
    }
}

}  // namespace

bool hasRightToLeft(std::string_view text)
{
    // Every such character is at least two bytes, led by 0xD6 or more, and
    // none is led by 0xE3 to 0xEE (U+3000 to U+EFFF: CJK among them).
    for (std::size_t pos = 0; pos < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0xD6 || (lead >= 0xE3 && lead <= 0xEE)) {
            ++pos;
            continue;
        }
        if (mayBeRightToLeft(nextCodePoint(text, pos)))
            return true;
    }
    return false;
}

VisualOrder visualOrder(const std::vector<std::string_view>& units)
{
    VisualOrder out;
    std::vector<std::size_t>& order = out.order;
    order.resize(units.size());
    std::iota(order.begin(), order.end(), std::size_t(0));

    std::vector<FriBidiChar> characters;
    std::vector<std::size_t> firstOf;  // each unit's first character
    bool rightToLeft = false;
    for (std::string_view unit : units) {
        firstOf.push_back(characters.size());
        for (std::size_t pos = 0; pos < unit.size();) {
            const char32_t c = nextCodePoint(unit, pos);
            rightToLeft = rightToLeft || mayBeRightToLeft(c);
            characters.push_back(FriBidiChar(c));
        }
    }
    if (!rightToLeft || characters.empty())
        return out;

    const auto length = FriBidiStrIndex(characters.size());
    std::vector<FriBidiCharType> types(characters.size());
    std::vector<FriBidiBracketType> brackets(characters.size());
    std::vector<FriBidiLevel> levels(characters.size());
    fribidi_get_bidi_types(characters.data(), length, types.data());
    keepNestingShallow(types);
    fribidi_get_bracket_types(characters.data(), length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0)
        return out;

    // A unit takes its first character's level; units of a level are then
    // reversed from the highest level down to the lowest odd one.
    std::vector<FriBidiLevel> unitLevels;
    for (std::size_t first : firstOf) {
        unitLevels.push_back(first < characters.size() ? levels[first] : 0);
        out.rightToLeft.push_back(unitLevels.back() % 2 == 1);
    }
    const FriBidiLevel highest = *std::max_element(unitLevels.begin(), unitLevels.end());
    FriBidiLevel lowestOdd = highest + 1;
    for (FriBidiLevel level : unitLevels)
        if (level % 2 == 1)
            lowestOdd = std::min(lowestOdd, level);
    for (int level = highest; level >= int(lowestOdd); --level) {
        for (std::size_t k = 0; k < order.size();) {
            if (unitLevels[order[k]] < level) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < order.size() && unitLevels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + std::ptrdiff_t(k), order.begin() + std::ptrdiff_t(end));
            k = end;
        }
    }
    return out;
}

std::string shownRightToLeft(std::string_view unit)
{
    std::vector<char32_t> characters;
    bool pair = true;
    for (std::size_t pos = 0; pos < unit.size();) {
        const char32_t c = nextCodePoint(unit, pos);
        pair = pair && gbkByteWidth(c) == 1;
        FriBidiChar mirror = FriBidiChar(c);
        fribidi_get_mirror_char(FriBidiChar(c), &mirror);
        characters.push_back(char32_t(mirror));
    }
    if (pair && characters.size() == 2)
        std::swap(characters[0], characters[1]);
    std::string out;
    out.reserve(unit.size());
    for (char32_t c : characters)
        appendUtf8(c, out);
    return out;
}

bool strongRightToLeft(char32_t c)
{
    const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
    return type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
}

}  // namespace charart
