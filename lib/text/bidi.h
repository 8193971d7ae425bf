#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace charart {

// A line's units as the Unicode bidirectional algorithm lays them out. The
// line's direction is that of its first strong character. A line with no
// right-to-left character keeps its order without being looked at further.
struct VisualOrder {
    // order[k]: the index of the unit shown k-th, left to right.
    std::vector<std::size_t> order;
    // By unit: whether it runs right to left, where a bracket shows
    // mirrored; empty when none does.
    std::vector<bool> rightToLeft;
};
VisualOrder visualOrder(const std::vector<std::string_view>& units);

// A unit as it shows running right to left: each character that has a
// mirror image (brackets, `<`, `>`, `«`) replaced by it, and a pair of
// single-byte characters in reverse order.
std::string shownRightToLeft(std::string_view unit);

// Whether the character is strongly right to left (bidi class R or AL).
bool strongRightToLeft(char32_t c);

// Whether a text holds any character that may run right to left.
bool hasRightToLeft(std::string_view text);

}  // namespace charart
