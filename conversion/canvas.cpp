/*
 * Lays out and draws text on a bitmap that may be just one horizontal band of a taller surface.
 * Font setters only record the choice and drop the held font, which is looked up again on next
 * use. Callers measure with layout(), then pass the result to textOut(), which whitens the text's
 * box and inks the glyphs, with no font change in between. Drawing coordinates are the surface's
 * and are clipped to the band.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>

#include "font.h"
#include "settings.h"
#include "text_units.h"

namespace charart {

namespace {

constexpr int kMaxFaceNameBytes = 31;

}  // namespace

Canvas::Canvas(Bitmap& bitmap, FontLibrary& fonts)
    : bitmap_(bitmap), fonts_(fonts), surfaceHeight_(bitmap.height())
{
}

void Canvas::setFontName(std::string_view name)
{
    // Cuts before the character that would pass the limit, never inside one: of sixteen two-byte
    // characters, fifteen (30 bytes) are kept.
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

void Canvas::setFontFile(std::optional<FontFile> file)
{
    if (file != fontFile_) {
        fontFile_ = std::move(file);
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
    // Bitmap row 0 now stands for surface row originY: with originY 100, surface row 120 lands in
    // bitmap row 20.
    originY_ = originY;
    surfaceHeight_ = surfaceHeight;
}

Font& Canvas::font()
{
    if (!font_) {
        // The height may come out negative or zero; the library is asked for at least 1. A font
        // file takes precedence over the name.
        const int pixelHeight = std::max(1, std::abs(characterHeight(points_, ppi_)));
        font_ = fontFile_ ? fonts_.font(*fontFile_, pixelHeight) : fonts_.font(fontName_, pixelHeight);
    }
    return *font_;
}

TextLayout Canvas::layout(std::string_view text)
{
    Font& f = font();
    TextLayout out;
    // The reach starts as the line box and only widens: ascent 12 with a glyph top of 14 gives -2.
    out.reach = {0, f.height()};
    for (std::size_t pos = 0; pos < text.size();) {
        std::shared_ptr<const Glyph> g = f.glyph(nextCodePoint(text, pos));
        if (g->rows > 0 && g->width > 0) {
            out.reach.top = std::min(out.reach.top, f.ascent() - g->top);
            out.reach.bottom = std::max(out.reach.bottom, f.ascent() - g->top + g->rows);
        }
        // Read before the move below empties g.
        const int advance = g->advance;
        out.glyphs.push_back({std::move(g), out.width});
        out.width += advance;
    }
    return out;
}

void Canvas::fillWhite(long long x, long long y, int width, int height)
{
    const long long top = std::max<long long>({y, originY_, 0});
    const long long bottom = std::min<long long>({y + height, originY_ + bitmap_.height(), surfaceHeight_});
    const long long left = std::max<long long>(x, 0);
    const long long right = std::min<long long>(x + width, bitmap_.width());
    // std::fill needs an ordered range; the row loop copes with an empty one by itself.
    if (left >= right)
        return;
    for (long long row = top; row < bottom; ++row) {
        Colour* line = bitmap_.row(int(row - originY_));
        std::fill(line + left, line + right, kWhite);
    }
}

// Every pixel of a glyph is ink or not, so drawing sets pixels to the ink
// colour and leaves the rest as they are.
void Canvas::textOut(long long x, long long y, const TextLayout& layout)
{
    Font& f = font();
    fillWhite(x, y, layout.width, f.height());

    const long long baseline = y + f.ascent();
    const long long rowBegin = std::max<long long>(originY_, 0);
    const long long rowEnd = std::min<long long>(originY_ + bitmap_.height(), surfaceHeight_);
    for (const TextLayout::Placed& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        if (!g.ink)
            continue;
        const long long gx = x + placed.pen + g.left;
        const long long gy = baseline - g.top;
        const long long yBegin = std::max<long long>(gy, rowBegin);
        const long long yEnd = std::min<long long>(gy + g.rows, rowEnd);
        // With gx -3, glyph width 10 and bitmap width 5, columns 3 to 7 are drawn, landing on
        // pixels 0 to 4.
        const int xBegin = int(std::clamp<long long>(-gx, 0, g.width));
        const int xEnd = int(std::clamp<long long>(bitmap_.width() - gx, 0, g.width));
        for (long long sy = yBegin; sy < yEnd; ++sy) {
            Colour* line = bitmap_.row(int(sy - originY_));
            for (int column = xBegin; column < xEnd; ++column)
                if (g.inkAt(column, int(sy - gy)))
                    line[gx + column] = ink_;
        }
    }
}

}  // namespace charart
