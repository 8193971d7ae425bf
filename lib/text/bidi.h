#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace charart {

// The order a line's units are seen in, left to right, as the Unicode
// bidirectional algorithm lays out the line: `order[k]` is the index of the
// unit shown k-th. The line's direction is that of its first strong
// character. A line with no right-to-left character keeps its order
// without being looked at further.
std::vector<std::size_t> visualOrder(const std::vector<std::string_view>& units);

// Whether a text holds any character that may run right to left.
bool hasRightToLeft(std::string_view text);

}  // namespace charart
