#include "canvas.h"

#include <algorithm>
#include <cstdlib>

#include "font.h"
#include "settings.h"
#include "text_units.h"

namespace charart {

namespace {

constexpr int kMaxFaceNameBytes = 31;

std::uint8_t blend(std::uint8_t ink, std::uint8_t below, unsigned coverage)
{
    return std::uint8_t((ink * coverage + below * (255 - coverage) + 127) / 255);
}

}  // namespace

Canvas::Canvas(Bitmap& bitmap, FontLibrary& fonts)
    : bitmap_(bitmap), fonts_(fonts), surfaceHeight_(bitmap.height())
{
}

void Canvas::setFontName(std::string_view name)
{
    std::size_t pos = 0;
    int bytes = 0;
    while (pos < name.size()) {
        std::size_t next = pos;
        bytes += gbkByteWidth(nextCodePoint(name, next));
        if (bytes > kMaxFaceNameBytes)
            break;
        pos = next;
    }
    std::string kept(name.substr(0, pos));
    if (kept != fontName_) {
        fontName_ = std::move(kept);
        font_.reset();
    }
}

void Canvas::setFontSize(int points, int ppi)
{
    if (points != points_ || ppi != ppi_) {
        points_ = points;
        ppi_ = ppi;
        font_.reset();
    }
}

void Canvas::setBand(long long originY, long long surfaceHeight)
{
    originY_ = originY;
    surfaceHeight_ = surfaceHeight;
}

Font& Canvas::font()
{
    if (!font_)
        font_ = fonts_.font(fontName_, std::max(1, std::abs(characterHeight(points_, ppi_))));
    return *font_;
}

Canvas::Extent Canvas::textExtent(std::string_view text)
{
    Font& f = font();
    Extent extent{0, f.height()};
    for (std::size_t pos = 0; pos < text.size();)
        extent.width += f.glyph(nextCodePoint(text, pos)).advance;
    return extent;
}

Canvas::Reach Canvas::reach(std::string_view text)
{
    Font& f = font();
    Reach reach{0, f.height()};
    for (std::size_t pos = 0; pos < text.size();) {
        const Glyph& g = f.glyph(nextCodePoint(text, pos));
        if (g.rows == 0 || g.width == 0)
            continue;
        reach.top = std::min(reach.top, f.ascent() - g.top);
        reach.bottom = std::max(reach.bottom, f.ascent() - g.top + g.rows);
    }
    return reach;
}

void Canvas::fillWhite(long long x, long long y, int width, int height)
{
    const long long top = std::max<long long>({y, originY_, 0});
    const long long bottom = std::min<long long>({y + height, originY_ + bitmap_.height(), surfaceHeight_});
    const long long left = std::max<long long>(x, 0);
    const long long right = std::min<long long>(x + width, bitmap_.width());
    if (left >= right)
        return;
    for (long long row = top; row < bottom; ++row) {
        Colour* line = bitmap_.row(int(row - originY_));
        std::fill(line + left, line + right, kWhite);
    }
}

void Canvas::textOut(long long x, long long y, std::string_view text)
{
    Font& f = font();
    fillWhite(x, y, textExtent(text).width, f.height());

    const long long baseline = y + f.ascent();
    const long long rowBegin = std::max<long long>(originY_, 0);
    const long long rowEnd = std::min<long long>(originY_ + bitmap_.height(), surfaceHeight_);
    long long pen = x;
    for (std::size_t pos = 0; pos < text.size();) {
        const Glyph& g = f.glyph(nextCodePoint(text, pos));
        const long long gx = pen + g.left;
        const long long gy = baseline - g.top;
        pen += g.advance;
        const long long yBegin = std::max<long long>(gy, rowBegin);
        const long long yEnd = std::min<long long>(gy + g.rows, rowEnd);
        const long long xBegin = std::max<long long>(gx, 0);
        const long long xEnd = std::min<long long>(gx + g.width, bitmap_.width());
        for (long long sy = yBegin; sy < yEnd; ++sy) {
            Colour* line = bitmap_.row(int(sy - originY_));
            const std::uint8_t* cover = g.coverage.data() + std::size_t(sy - gy) * std::size_t(g.width);
            for (long long sx = xBegin; sx < xEnd; ++sx) {
                const unsigned a = cover[sx - gx];
                if (a == 0)
                    continue;
                Colour& px = line[sx];
                px = a == 255 ? ink_
                              : makeColour(blend(redOf(ink_), redOf(px), a),
                                           blend(greenOf(ink_), greenOf(px), a),
                                           blend(blueOf(ink_), blueOf(px), a));
            }
        }
    }
}

}  // namespace charart
