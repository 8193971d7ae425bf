#include "art/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "fonts/font.h"
#include "fonts/shaping.h"
#include "charart/settings.h"
#include "text/clusters.h"
#include "text/units.h"

namespace charart {

void Canvas::setBand(long long originY, long long surfaceHeight)
{
    originY_ = originY;
    surfaceHeight_ = surfaceHeight;
}

// Each font's glyphs stand on its own baseline: one em box tall, with its
// ideographs centred, like the box the text fills.
TextLayout Canvas::layout(std::string_view text)
{
    if (drawsByCharacter(text))
        return characterLayout(text);
    const std::string normal = composed(text);
    return drawsByCharacter(normal) ? characterLayout(normal) : shapedLayout(normal);
}

TextLayout Canvas::characterLayout(std::string_view text)
{
    TextLayout out;
    out.reach = {0, font().height()};
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = nextCodePoint(text, pos);
        Font& f = gbkByteWidth(c) == 1 ? halfWidthFont() : font();
        std::shared_ptr<const Glyph> g = f.glyph(c);
        if (g->rows > 0 && g->width > 0) {
            out.reach.top = std::min(out.reach.top, f.ascent() - g->top);
            out.reach.bottom = std::max(out.reach.bottom, f.ascent() - g->top + g->rows);
        }
        const int advance = g->advance;
        out.glyphs.push_back({std::move(g), out.width, f.ascent()});
        out.width += advance;
    }
    if (cell_ > 0 && !out.glyphs.empty() && out.glyphs.size() <= 2 && !text.empty() && text.size() <= 2 * 2 &&
        std::all_of(text.begin(), text.end(), [](char byte) { return (byte & 0x80) == 0; }))
        fitInCell(out);
    return out;
}

Reach Canvas::reachBound(std::string_view characters)
{
    // Controls reach nowhere, and are not worth a face to learn it.
    std::string drawn;
    for (std::size_t pos = 0; pos < characters.size();) {
        const std::size_t start = pos;
        if (!isControl(nextCodePoint(characters, pos)))
            drawn.append(characters.substr(start, pos - start));
    }
    const int cell = std::exchange(cell_, 0);
    Reach bound = characterLayout(drawn).reach;
    cell_ = cell;
    bound.bottom = std::max(bound.bottom, cell_);
    // A shaped cluster keeps within its box unless it is taller than the
    // box, and then starts at its top, squeezed to kTallestShaped boxes.
    if (mayNeedShaping(characters))
        bound.bottom = std::max(bound.bottom, kTallestShaped * font().height());
    return bound;
}

namespace {

// The extent of a layout's ink, from its top left.
struct InkBox {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool any = false;
};

InkBox inkOf(const TextLayout& layout)
{
    InkBox box;
    for (const TextLayout::Placed& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        if (!g.ink)
            continue;
        const int left = placed.pen + g.left;
        const int top = placed.baseline - g.top;
        box = box.any ? InkBox{std::min(box.left, left), std::max(box.right, left + g.width),
                               std::min(box.top, top), std::max(box.bottom, top + g.rows), true}
                      : InkBox{left, left + g.width, top, top + g.rows, true};
    }
    return box;
}

// How far to move [first, last) so that it lies within [0, size), as far
// as it can.
int shiftInto(int first, int last, int size)
{
    if (last > size)
        return -std::min(last - size, std::max(first, 0));
    if (first < 0)
        return std::min(-first, std::max(size - last, 0));
    return 0;
}

// Maps a run of `length` pixels starting at `from` onto `size` pixels from 0.
struct Squeeze {
    int from;
    int length;
    int size;
    int operator()(int at) const
    {
        return length <= size ? at - from : int((long long)(at - from) * size / length);
    }
};

// `glyph` squeezed across and down, its top left at (`left`, `top`) from
// the text's: a pixel is inked when any pixel squeezed onto it is.
std::shared_ptr<const Glyph> condensed(const Glyph& glyph, int left, int top, Squeeze across, Squeeze down,
                                       int& newLeft, int& newTop)
{
    newLeft = across(left);
    newTop = down(top);
    auto out = std::make_shared<Glyph>(glyph);
    out->width = across(left + glyph.width - 1) - newLeft + 1;
    out->rows = down(top + glyph.rows - 1) - newTop + 1;
    out->bits.assign((std::size_t(out->width) * std::size_t(out->rows) + 7) / 8 + kGlyphBitsSlack, 0);
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
            if (glyph.inkAt(x, y)) {
                const std::size_t bit = std::size_t(down(top + y) - newTop) * std::size_t(out->width) +
                                        std::size_t(across(left + x) - newLeft);
                out->bits[bit >> 3] |= std::uint8_t(1u << (bit & 7));
            }
    return out;
}

// The placed glyph condensed onto its squeezed box, placed where it lands.
void condense(TextLayout::Placed& placed, Squeeze across, Squeeze down)
{
    const Glyph& g = *placed.glyph;
    int left = 0;
    int top = 0;
    std::shared_ptr<const Glyph> squeezed =
        condensed(g, placed.pen + g.left, placed.baseline - g.top, across, down, left, top);
    placed.pen = left - squeezed->left;
    placed.baseline = top + squeezed->top;
    placed.glyph = std::move(squeezed);
}

}  // namespace

// Half-width faces make most pairs fit as they are; what still reaches out
// is moved in, and a pair wider than the cell is condensed across, which
// thins its letters, as the last resort.
void Canvas::fitInCell(TextLayout& layout)
{
    const InkBox ink = inkOf(layout);
    if (!ink.any)
        return;
    const int across = shiftInto(ink.left, ink.right, cell_);
    const int down = shiftInto(ink.top, ink.bottom, cell_);
    const bool wide = ink.right - ink.left > cell_;
    const bool tall = ink.bottom - ink.top > cell_;
    for (TextLayout::Placed& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        if (!(wide || tall) || !g.ink) {
            placed.pen += wide ? 0 : across;
            placed.baseline += tall ? 0 : down;
            continue;
        }
        const Squeeze squeezeAcross = wide ? Squeeze{ink.left, ink.right - ink.left, cell_}
                                           : Squeeze{-across, cell_, cell_};
        const Squeeze squeezeDown = tall ? Squeeze{ink.top, ink.bottom - ink.top, cell_}
                                         : Squeeze{-down, cell_, cell_};
        condense(placed, squeezeAcross, squeezeDown);
    }
    const InkBox fitted = inkOf(layout);
    layout.reach = {std::min(0, fitted.top), std::max(font().height(), fitted.bottom)};
}

// The ink, which starts at the box's top, squeezed onto [0, height).
void Canvas::condenseDown(TextLayout& layout, int height)
{
    const InkBox ink = inkOf(layout);
    if (!ink.any || ink.bottom - std::min(0, ink.top) <= height)
        return;
    const Squeeze across{0, 1, 1};
    const Squeeze down{std::min(0, ink.top), ink.bottom - std::min(0, ink.top), height};
    for (TextLayout::Placed& placed : layout.glyphs)
        if (placed.glyph->ink)
            condense(placed, across, down);
    layout.reach = {0, std::max(font().height(), height)};
}

// The ink and the advance, whichever reaches farther, squeezed onto
// [0, width).
void Canvas::condenseAcross(TextLayout& layout, int width)
{
    const InkBox ink = inkOf(layout);
    const int from = ink.any ? std::min(0, ink.left) : 0;
    const Squeeze across{from, (ink.any ? std::max(layout.width, ink.right) : layout.width) - from, width};
    const Squeeze down{0, 1, 1};
    for (TextLayout::Placed& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        if (!g.ink) {
            placed.pen = across(placed.pen);
            continue;
        }
        condense(placed, across, down);
    }
    layout.width = width;
}

void Canvas::fillWhite(long long x, long long y, int width, int height)
{
    const long long top = std::max<long long>({y, originY_, 0});
    const long long bottom = std::min<long long>({y + height, originY_ + targetHeight(), surfaceHeight_});
    const long long left = std::max<long long>(x, 0);
    const long long right = std::min<long long>(x + width, targetWidth());
    if (left >= right)
        return;
    for (long long row = top; row < bottom; ++row) {
        if (band_) {
            clearBits(band_->row(int(row - originY_)), left, right);
        } else {
            Colour* line = bitmap_->row(int(row - originY_));
            std::fill(line + left, line + right, kWhite);
        }
    }
}

void Canvas::textOut(long long x, long long y, const TextLayout& layout)
{
    fillWhite(x, y, layout.width, font().height());
    if (!band_)
        drawInk(x, y, layout);
    else if (ink_ != kWhite)  // white ink leaves the box as it is
        drawInkBits(x, y, layout);
}

// Calls `draw(glyph, gx, gy, sy, xBegin, xEnd)` for each row sy of each
// inked glyph that lies on the target, with the glyph's top left (gx, gy)
// and its columns [xBegin, xEnd) that do.
template <typename Draw>
void Canvas::forEachGlyphRow(long long x, long long y, const TextLayout& layout, Draw draw)
{
    const long long rowBegin = std::max<long long>(originY_, 0);
    const long long rowEnd = std::min<long long>(originY_ + targetHeight(), surfaceHeight_);
    for (const TextLayout::Placed& placed : layout.glyphs) {
        const Glyph& g = *placed.glyph;
        if (!g.ink)
            continue;
        const long long gx = x + placed.pen + g.left;
        const long long gy = y + placed.baseline - g.top;
        const long long xBegin = std::clamp<long long>(-gx, 0, g.width);
        const long long xEnd = std::clamp<long long>(targetWidth() - gx, 0, g.width);
        if (xBegin >= xEnd)
            continue;
        const long long yEnd = std::min<long long>(gy + g.rows, rowEnd);
        for (long long sy = std::max<long long>(gy, rowBegin); sy < yEnd; ++sy)
            draw(g, gx, gy, sy, xBegin, xEnd);
    }
}

// Every pixel of a glyph is ink or not, so drawing sets pixels to the ink
// colour and leaves the rest as they are.
void Canvas::drawInk(long long x, long long y, const TextLayout& layout)
{
    forEachGlyphRow(x, y, layout, [&](const Glyph& g, long long gx, long long gy, long long sy, long long xBegin,
                                      long long xEnd) {
        Colour* line = bitmap_->row(int(sy - originY_));
        const bool own = glyphColours_ && !g.colours.empty();
        for (long long column = xBegin; column < xEnd; ++column)
            if (g.inkAt(int(column), int(sy - gy)))
                line[gx + column] = own ? g.colours[std::size_t(sy - gy) * std::size_t(g.width) + std::size_t(column)]
                                        : ink_;
    });
}

// On ink bits a glyph row goes on as a run of bits, many pixels a step.
void Canvas::drawInkBits(long long x, long long y, const TextLayout& layout)
{
    forEachGlyphRow(x, y, layout, [&](const Glyph& g, long long gx, long long gy, long long sy, long long xBegin,
                                      long long xEnd) {
        orBits(band_->row(int(sy - originY_)), gx + xBegin, g.bits.data(), (sy - gy) * g.width + xBegin,
               xEnd - xBegin);
    });
}

}  // namespace charart
