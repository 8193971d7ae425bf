#pragma once

#include <cstddef>

namespace charart {

// fontconfig does not survive every failed allocation: some of its results
// are used unchecked, so a match or a configuration load that runs out of
// address space halfway can crash the program. It is handed control only
// with this much room to spare, far more than a match among thousands of
// faces or the loading of their caches takes.
inline constexpr std::size_t kFontconfigHeadroom = std::size_t(16) << 20;

// Throws std::bad_alloc unless `bytes` of address space can still be had:
// the room is reserved, without touching a page, and given back at once.
void needHeadroom(std::size_t bytes);

}  // namespace charart
