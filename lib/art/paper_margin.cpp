#include "art/paper_margin.h"

#include <algorithm>
#include <climits>
#include <new>

namespace charart {

void extendWithPaper(const ArtPlan& plan, Bitmap& picture)
{
    const SurfaceSize grid = plan.blankSurfaceSize();
    if (picture.empty() || (grid.width <= picture.width() && grid.height <= picture.height()))
        return;
    if (grid.width > INT_MAX || grid.height > INT_MAX)
        throw std::bad_alloc();
    const int width = std::max(picture.width(), int(grid.width));
    const int height = std::max(picture.height(), int(grid.height));
    Bitmap larger(width, height, kWhite);
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(picture.row(y), picture.width(), larger.row(y));
    picture = std::move(larger);
}

}  // namespace charart
