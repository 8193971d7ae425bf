#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace charart {

// A tall picture spans thousands of 4 KiB pages, and the first touch of
// each costs a fault; asking for 2 MiB pages first makes that a few dozen.
// Only advice: where the system gives no huge pages nothing changes.
inline void preferHugePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = (start + kHuge - 1) & ~(kHuge - 1);
    const auto end = (start + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace charart
