#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace charart {

// A colour value laid out as 0x00BBGGRR (red in the low byte).
using Colour = std::uint32_t;

inline constexpr Colour kWhite = 0x00FFFFFF;
inline constexpr Colour kBlack = 0x00000000;
// What a read outside the surface yields; never equal to any pixel's value.
inline constexpr Colour kInvalidColour = 0xFFFFFFFF;

inline constexpr Colour makeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return Colour(red) | Colour(green) << 8 | Colour(blue) << 16;
}
inline constexpr std::uint8_t redOf(Colour c) { return std::uint8_t(c); }
inline constexpr std::uint8_t greenOf(Colour c) { return std::uint8_t(c >> 8); }
inline constexpr std::uint8_t blueOf(Colour c) { return std::uint8_t(c >> 16); }
// The high byte is clear, but in a picture whose tones became more than two
// levels (PictureOptions::levels): there it holds an ink pixel's level, 0
// the darkest, and a colour is its low three bytes.
inline constexpr int toneLevelOf(Colour c) { return int(c >> 24); }

// Elements made without a value are left unset, so that pixels a decoder
// writes anyway are not cleared first.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
};

// A picture in memory: rows top to bottom, each pixel a colour value.
// An empty bitmap (0 x 0) is a valid picture with no pixels.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Colour fill = kWhite);
    // Pixels left unset, for a decoder that writes every one of them.
    static Bitmap unset(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool contains(long long x, long long y) const
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    // kInvalidColour outside the picture.
    Colour pixel(long long x, long long y) const
    {
        return contains(x, y) ? pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]
                              : kInvalidColour;
    }
    void setPixel(int x, int y, Colour c) { pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = c; }

    Colour* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const Colour* row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }

    bool operator==(const Bitmap&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    Bitmap(int width, int height, std::nullptr_t);

    std::vector<Colour, UnsetAllocator<Colour>> pixels_;
};

}  // namespace charart
