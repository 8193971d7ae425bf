#include "charart/art.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "charart/bmp_reader.h"
#include "art/canvas.h"
#include "charart/font_library.h"
#include "text/units.h"

namespace charart {

namespace {

FontLibrary& fontsOf(const DrawingOptions& options)
{
    return options.fonts ? *options.fonts : FontLibrary::shared();
}

// Each character of `text` once, in the order first seen.
std::string distinctCharacters(std::string_view text)
{
    std::unordered_set<char32_t> seen;
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (seen.insert(nextCodePoint(text, pos)).second)
            out.append(text.substr(start, pos - start));
    }
    return out;
}

void prepare(Canvas& canvas, const ConversionInputs& inputs, const DrawingOptions& options)
{
    canvas.setFontName(options.faceName.empty() ? fontEntry(inputs.fontChoice).faceName
                                                : std::string_view(options.faceName));
    canvas.setFontFile(options.fontFile);
    canvas.setFontSize(sizeEntry(inputs.sizeChoice).points, options.ppi);
    canvas.setInk(options.ink);
    canvas.setCell(sizeEntry(inputs.sizeChoice).cellPitch);
}

// Rows [from, to) of the strip x = 0 .. width-1; exactly 0x00FFFFFF is
// background, anything else (including outside the surface) foreground.
// A long conversion spends most of its time here: each row goes into a
// buffer sized once, read through a row pointer, and fill strings of up to
// 4 bytes are stored as one word each (the next piece overwrites the rest).
void sampleRows(const Canvas& canvas, long long from, long long to, long long width,
                const ConversionInputs& inputs, RowSink& sink)
{
    const std::string_view fill[2] = {inputs.foreground, inputs.background};
    const std::size_t length[2] = {fill[0].size(), fill[1].size()};
    const bool asWords = length[0] <= 4 && length[1] <= 4;
    char word[2][4] = {};
    if (asWords) {
        std::copy(fill[0].begin(), fill[0].end(), word[0]);
        std::copy(fill[1].begin(), fill[1].end(), word[1]);
    }
    std::string row(std::size_t(width) * std::max(length[0], length[1]) + 4, '\0');
    for (long long y = from; y < to; ++y) {
        const std::span<const Colour> pixels = canvas.row(y);
        const Colour* const src = pixels.data();
        const long long inside = (long long)std::min<std::size_t>(pixels.size(), std::size_t(width));
        char* out = row.data();
        if (asWords) {
            for (long long x = 0; x < inside; ++x) {
                const bool white = src[x] == kWhite;
                std::memcpy(out, word[white], 4);
                out += length[white];
            }
            for (long long x = inside; x < width; ++x) {
                std::memcpy(out, word[0], 4);
                out += length[0];
            }
        } else {
            for (long long x = 0; x < width; ++x) {
                const std::string_view piece = fill[x < inside && src[x] == kWhite];
                out = std::copy(piece.begin(), piece.end(), out);
            }
        }
        sink.row(std::string_view(row.data(), std::size_t(out - row.data())));
    }
}

GridLayout layoutOf(const ConversionInputs& inputs, const DrawingOptions& options)
{
    const int pieces = options.grid.width > 0 ? pieceColumns(inputs.foreground, inputs.background) : 0;
    return GridLayout(inputs.text, options.grid, sizeEntry(inputs.sizeChoice).cellPitch, pieces);
}

long long widthOf(const GridLayout& grid)
{
    return grid.columns() * grid.pitch();
}

long long blankWidthOf(const GridLayout& grid)
{
    return std::max<long long>(kBlankSurfaceWidth, widthOf(grid));
}

// A bitmap's width is an int: a grid wider than that cannot be drawn at all.
int bitmapWidth(long long width)
{
    if (width > INT_MAX)
        throw std::bad_alloc();
    return int(width);
}

// Draws the next row of cells, each unit at its cell's top-left corner;
// false after the last row.
bool drawNextRow(Canvas& canvas, GridWalker& walker, std::vector<GridWalker::Cell>& cells, long long top,
                 int pitch)
{
    if (!walker.next(cells))
        return false;
    for (const GridWalker::Cell& cell : cells)
        canvas.textOut(cell.column * pitch, top, cell.unit);
    return true;
}

}  // namespace

void convert(const ConversionInputs& inputs, const std::string& backPath, Bitmap& picture,
             RowSink& sink, const DrawingOptions& options)
{
    picture = readBmpFile(backPath);
    drawAndSample(inputs, picture, sink, options);
}

void drawAndSample(const ConversionInputs& inputs, Bitmap& surface, RowSink& sink,
                   const DrawingOptions& options)
{
    const GridLayout grid = layoutOf(inputs, options);
    const int pitch = grid.pitch();
    Canvas canvas(surface, fontsOf(options));
    prepare(canvas, inputs, options);
    GridWalker walker(grid);
    std::vector<GridWalker::Cell> cells;
    for (long long row = 0; drawNextRow(canvas, walker, cells, row * pitch, pitch); ++row) {
    }
    sampleRows(canvas, 0, grid.rows() * pitch, widthOf(grid), inputs, sink);
}

SurfaceSize blankSurfaceSize(const ConversionInputs& inputs, const DrawingOptions& options)
{
    const GridLayout grid = layoutOf(inputs, options);
    return {blankWidthOf(grid), grid.rows() * grid.pitch()};
}

ArtSize artSize(const ConversionInputs& inputs, const DrawingOptions& options)
{
    const GridLayout grid = layoutOf(inputs, options);
    return {grid.rows() * grid.pitch(), widthOf(grid)};
}

Bitmap blankSurfaceFor(const ConversionInputs& inputs, const DrawingOptions& options)
{
    const SurfaceSize size = blankSurfaceSize(inputs, options);
    return Bitmap(bitmapWidth(size.width), int(std::min<long long>(size.height, INT_MAX)));
}

void convertOnBlank(const ConversionInputs& inputs, RowSink& sink, const DrawingOptions& options)
{
    const GridLayout grid = layoutOf(inputs, options);
    const long long pitch = grid.pitch();
    const int width = bitmapWidth(blankWidthOf(grid));
    Bitmap band;
    Canvas canvas(band, fontsOf(options));
    prepare(canvas, inputs, options);

    // How far any unit reaches above and below its own cell top; a unit
    // overflowing into later cells is painted over there by their boxes. A
    // unit reaches as far as its farthest glyph, so the text's distinct
    // characters tell, and each unit is laid out only when it is drawn.
    const Reach reach = canvas.reachBound(distinctCharacters(inputs.text));
    const long long above = -reach.top;
    const long long below = std::max<long long>(pitch, reach.bottom);
    const long long surfaceHeight = grid.rows() * pitch;
    std::vector<GridWalker::Cell> cells;
    const long long window = above + below + pitch;
    band = Bitmap(width, int(2 * window));
    long long origin = 0;
    canvas.setBand(origin, surfaceHeight);

    long long sampled = 0;  // rows before this one are final and handed out
    GridWalker walker(grid);
    for (long long row = 0;; ++row) {
        const long long top = row * pitch;
        if (top + below > origin + band.height()) {
            // Slide the band down to the first row not yet sampled.
            const int keep = int(origin + band.height() - sampled);
            const int shift = int(sampled - origin);
            std::copy(band.row(shift), band.row(shift) + std::size_t(keep) * std::size_t(width), band.row(0));
            std::fill(band.row(keep), band.row(0) + std::size_t(band.height()) * std::size_t(width), kWhite);
            origin = sampled;
            canvas.setBand(origin, surfaceHeight);
        }
        if (!drawNextRow(canvas, walker, cells, top, int(pitch)))
            break;
        const long long finalRows = std::min(surfaceHeight, top + pitch - above);
        if (finalRows > sampled) {
            sampleRows(canvas, sampled, finalRows, widthOf(grid), inputs, sink);
            sampled = finalRows;
        }
    }
    sampleRows(canvas, sampled, surfaceHeight, widthOf(grid), inputs, sink);
}

}  // namespace charart
