#include "conversion.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <unordered_set>

#include "bmp_reader.h"
#include "canvas.h"
#include "font_library.h"
#include "text_units.h"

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
}

// Rows [from, to) of the strip x = 0 .. pitch-1; exactly 0x00FFFFFF is
// background, anything else (including outside the surface) foreground.
// A long conversion spends most of its time here: each row goes into a
// buffer sized once, read through a row pointer, and fill strings of up to
// 4 bytes are stored as one word each (the next piece overwrites the rest).
void sampleRows(const Canvas& canvas, long long from, long long to, int pitch,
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
    std::string row(std::size_t(pitch) * std::max(length[0], length[1]) + 4, '\0');
    for (long long y = from; y < to; ++y) {
        const std::span<const Colour> pixels = canvas.row(y);
        const Colour* const src = pixels.data();
        const int inside = int(std::min<std::size_t>(pixels.size(), std::size_t(pitch)));
        char* out = row.data();
        if (asWords) {
            for (int x = 0; x < inside; ++x) {
                const bool white = src[x] == kWhite;
                std::memcpy(out, word[white], 4);
                out += length[white];
            }
            for (int x = inside; x < pitch; ++x) {
                std::memcpy(out, word[0], 4);
                out += length[0];
            }
        } else {
            for (int x = 0; x < pitch; ++x) {
                const std::string_view piece = fill[x < inside && src[x] == kWhite];
                out = std::copy(piece.begin(), piece.end(), out);
            }
        }
        sink.row(std::string_view(row.data(), std::size_t(out - row.data())));
    }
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
    const int pitch = sizeEntry(inputs.sizeChoice).cellPitch;
    Canvas canvas(surface, fontsOf(options));
    prepare(canvas, inputs, options);
    long long units = 0;
    UnitCursor cursor(inputs.text);
    for (std::string_view unit; cursor.next(unit); ++units)
        canvas.textOut(0, units * pitch, unit);
    sampleRows(canvas, 0, units * pitch, pitch, inputs, sink);
}

long long blankSurfaceHeight(const ConversionInputs& inputs)
{
    return (long long)countUnits(inputs.text) * sizeEntry(inputs.sizeChoice).cellPitch;
}

Bitmap blankSurfaceFor(const ConversionInputs& inputs)
{
    return Bitmap(kBlankSurfaceWidth, int(std::min<long long>(blankSurfaceHeight(inputs), 0x7FFFFFFF)));
}

void convertOnBlank(const ConversionInputs& inputs, RowSink& sink, const DrawingOptions& options)
{
    const long long pitch = sizeEntry(inputs.sizeChoice).cellPitch;
    Bitmap band;
    Canvas canvas(band, fontsOf(options));
    prepare(canvas, inputs, options);

    // How far any unit reaches above and below its own cell top; a unit
    // overflowing into later cells is painted over there by their boxes. A
    // unit reaches as far as its farthest glyph, so the text's distinct
    // characters tell, and each unit is laid out only when it is drawn.
    const Reach reach = canvas.reach(distinctCharacters(inputs.text));
    const long long above = -reach.top;
    const long long below = std::max<long long>(pitch, reach.bottom);
    const long long units = (long long)countUnits(inputs.text);
    const long long surfaceHeight = units * pitch;
    const long long window = above + below + pitch;
    band = Bitmap(kBlankSurfaceWidth, int(2 * window));
    long long origin = 0;
    canvas.setBand(origin, surfaceHeight);

    long long sampled = 0;  // rows before this one are final and handed out
    UnitCursor cursor(inputs.text);
    long long index = 0;
    for (std::string_view unit; cursor.next(unit); ++index) {
        const long long top = index * pitch;
        if (top + below > origin + band.height()) {
            // Slide the band down to the first row not yet sampled.
            const int keep = int(origin + band.height() - sampled);
            const int shift = int(sampled - origin);
            std::copy(band.row(shift), band.row(shift) + std::size_t(keep) * kBlankSurfaceWidth, band.row(0));
            std::fill(band.row(keep), band.row(0) + std::size_t(band.height()) * kBlankSurfaceWidth, kWhite);
            origin = sampled;
            canvas.setBand(origin, surfaceHeight);
        }
        canvas.textOut(0, top, unit);
        const long long finalRows = std::min(surfaceHeight, top + pitch - above);
        if (finalRows > sampled) {
            sampleRows(canvas, sampled, finalRows, int(pitch), inputs, sink);
            sampled = finalRows;
        }
    }
    sampleRows(canvas, sampled, surfaceHeight, int(pitch), inputs, sink);
}

}  // namespace charart
