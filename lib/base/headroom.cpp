#include "base/headroom.h"

#include <sys/mman.h>

#include <new>

namespace charart {

void needHeadroom(std::size_t bytes)
{
    void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
    munmap(room, bytes);
}

}  // namespace charart
