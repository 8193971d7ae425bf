#pragma once

#include <cstdint>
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

// A picture in memory: rows top to bottom, each pixel a colour value.
// An empty bitmap (0 x 0) is a valid picture with no pixels.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Colour fill = kWhite);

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
    std::vector<Colour> pixels_;
};

}  // namespace charart
