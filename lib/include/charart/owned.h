#pragma once

#include <memory>
#include <utility>

namespace charart {

// Every handle of a C library is owned in one of two ways, named by the
// library's own functions.
//
// Sole ownership, released by the library's function:
// Owned<FcPattern, FcPatternDestroy>, Owned<std::FILE, std::fclose>.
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

// Shared ownership through the library's own reference count: a copy takes
// a reference, each holder gives its own back. Shared<FcConfig,
// FcConfigReference, FcConfigDestroy>.
template <typename T, auto Reference, auto Release>
class Shared {
public:
    Shared() = default;
    // Takes over a reference the caller holds.
    explicit Shared(T* handle) : handle_(handle) {}
    Shared(const Shared& other) : handle_(other.handle_)
    {
        if (handle_)
            Reference(handle_);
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
            Release(handle_);
    }

    T* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    T* handle_ = nullptr;
};

}  // namespace charart
