#include "form_scaling.h"

#include <cstdint>
#include <cstdlib>

namespace charart::ui {

int mulDiv(int a, int b, int c)
{
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return int((product < 0) != (c < 0) ? -magnitude : magnitude);
}

int fontHeightFor(int layoutHeight, int ppi)
{
    return mulDiv(layoutHeight, ppi, kLayoutPpi);
}

QRect LayoutScale::apply(const QRect& bounds) const
{
    const int left = apply(bounds.x());
    const int top = apply(bounds.y());
    return {left, top, apply(bounds.x() + bounds.width()) - left, apply(bounds.y() + bounds.height()) - top};
}

}  // namespace charart::ui
