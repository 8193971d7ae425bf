#include "charart/bitmap.h"

#include "base/huge_pages.h"

namespace charart {

Bitmap::Bitmap(int width, int height, Colour fill)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0)
{
    const std::size_t count = std::size_t(width_) * std::size_t(height_);
    pixels_.reserve(count);
    preferHugePages(pixels_.data(), count * sizeof(Colour));
    pixels_.assign(count, fill);
}

Bitmap::Bitmap(int width, int height, std::nullptr_t)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0)
{
    const std::size_t count = std::size_t(width_) * std::size_t(height_);
    pixels_.reserve(count);
    preferHugePages(pixels_.data(), count * sizeof(Colour));
    pixels_.resize(count);
}

Bitmap Bitmap::unset(int width, int height)
{
    return Bitmap(width, height, nullptr);
}

}  // namespace charart
