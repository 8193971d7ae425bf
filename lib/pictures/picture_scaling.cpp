#include "pictures/picture_scaling.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>

#include "base/quoted.h"
#include "charart/bmp_reader.h"
#include "pictures/pixman_handle.h"
#include "pictures/picture_decoders.h"

namespace charart {

namespace {

using PixmanImage = Unique<pixman_image_t>;

// A colour value is 0x00BBGGRR, which pixman calls x8b8g8r8; but scaling
// treats each channel alike, so it is handed over as x8r8g8b8, red and
// blue trading names, for which pixman has fast paths (the same bytes out,
// about a quarter fewer instructions).
PixmanImage wrap(const Bitmap& picture)
{
    // pixman only reads a source; it takes no const pointer.
    auto* pixels = const_cast<std::uint32_t*>(picture.row(0));
    PixmanImage image(
        pixman_image_create_bits(PIXMAN_x8r8g8b8, picture.width(), picture.height(), pixels, picture.width() * 4));
    if (!image)
        throw std::bad_alloc();
    return image;
}

// Shrinking averages the source pixels each target pixel covers (a box
// filter, as cairo's "good" quality does), so thin lines fade instead of
// vanishing between samples; enlarging interpolates between neighbours.
void setFilter(pixman_image_t* source, double sourcePerTargetX, double sourcePerTargetY)
{
    if (sourcePerTargetX <= 1 && sourcePerTargetY <= 1) {
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        return;
    }
    int count = 0;
    const Malloced<pixman_fixed_t> parameters(pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(sourcePerTargetX), pixman_double_to_fixed(sourcePerTargetY), PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4));
    if (!parameters || !pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters.get(), count))
        throw std::bad_alloc();
}

constexpr long long kMostShrink = 16;

Bitmap scaleOnce(const Bitmap& picture, int width, int height)
{
    Bitmap scaled = Bitmap::unset(width, height);
    const PixmanImage source = wrap(picture);
    const PixmanImage target = wrap(scaled);

    const double sourcePerTargetX = double(picture.width()) / double(width);
    const double sourcePerTargetY = double(picture.height()) / double(height);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sourcePerTargetX),
                                pixman_double_to_fixed(sourcePerTargetY));
    if (!pixman_image_set_transform(source.get(), &transform))
        throw std::bad_alloc();
    // The edge pixels stand in for what lies past them, so the border is
    // not darkened by the black outside.
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    setFilter(source.get(), sourcePerTargetX, sourcePerTargetY);
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, width, height);
    for (int y = 0; y < scaled.height(); ++y) {
        Colour* row = scaled.row(y);
        std::transform(row, row + scaled.width(), row, [](Colour c) { return c & kWhite; });
    }
    return scaled;
}

}  // namespace

Bitmap scalePicture(const Bitmap& picture, long long width, const std::string& name)
{
    const long long height =
        std::max(1LL, std::llround(double(picture.height()) * double(width) / double(picture.width())));
    return scalePicture(picture, width, height, name);
}

Bitmap scalePicture(const Bitmap& picture, long long width, long long height, const std::string& name)
{
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixelBytes / sizeof(Colour))
        throw pictureTooLarge(quotedName(name) + " scaled to " + std::to_string(width) + "×" +
                              std::to_string(height));
    // A great reduction goes in steps of at most kMostShrink a side, so no
    // filter spans more than that many source pixels each way: the work
    // stays in proportion to the picture, and the scale within the range
    // of pixman's fixed-point numbers.
    std::optional<Bitmap> step;
    const Bitmap* current = &picture;
    while (current->width() > kMostShrink * width || current->height() > kMostShrink * height) {
        const auto shrunk = [](int from, long long to) {
            return int(std::max<long long>(to, (from + kMostShrink - 1) / kMostShrink));
        };
        step = scaleOnce(*current, shrunk(current->width(), width), shrunk(current->height(), height));
        current = &*step;
    }
    return scaleOnce(*current, int(width), int(height));
}

}  // namespace charart
