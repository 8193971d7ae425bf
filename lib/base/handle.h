#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

namespace charart {

// Every handle of a C library is owned one way. Each C type has one trait,
// named once in its library's handles header (fonts/font_handles.h,
// fonts/shaping_handles.h, pictures/codec_handles.h, pictures/pixman_handle.h,
// text/iconv_handle.h, text/icu_handles.h), that gives the library's own release function and, where the library
// counts references, the function that takes one more:
//
//   template <> struct HandleTraits<FcPattern> {
//       static void release(FcPattern* pattern) { FcPatternDestroy(pattern); }
//       static void reference(FcPattern* pattern) { FcPatternReference(pattern); }
//   };
//
// From it come Unique<T>, the sole owner, and Shared<T>, whose copies each
// hold a reference of the library's count.
template <typename T>
struct HandleTraits;

template <typename T>
struct ReleaseHandle {
    void operator()(T* handle) const noexcept { HandleTraits<T>::release(handle); }
};

template <typename T>
using Unique = std::unique_ptr<T, ReleaseHandle<T>>;

template <typename T>
class Shared {
public:
    Shared() = default;
    // Takes over a reference the caller holds.
    explicit Shared(T* handle) : handle_(handle) {}
    Shared(const Shared& other) : handle_(other.handle_)
    {
        if (handle_)
            HandleTraits<T>::reference(handle_);
    }
    Shared(Shared&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Shared& operator=(Shared other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Shared()
    {
        if (handle_)
            HandleTraits<T>::release(handle_);
    }

    T* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    T* handle_ = nullptr;
};

// Memory the C library hands over to be given back with free() (realpath,
// getcwd, pixman's filter parameters).
struct FreeMemory {
    void operator()(void* memory) const noexcept { std::free(memory); }
};
template <typename T>
using Malloced = std::unique_ptr<T, FreeMemory>;

}  // namespace charart
