#pragma once

#include <memory>

namespace charart {

// Sole ownership of a C library's handle, released by the library's own
// function: Owned<FcPattern, FcPatternDestroy>, Owned<std::FILE, std::fclose>.
template <auto Release>
struct ReleaseWith {
    template <typename T>
    void operator()(T* handle) const
    {
        Release(handle);
    }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace charart
