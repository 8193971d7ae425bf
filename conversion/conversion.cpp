#include "conversion.h"

#include <algorithm>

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

void prepare(Canvas& canvas, const ConversionInputs& inputs, const DrawingOptions& options)
{
    canvas.setFontName(options.faceName.empty() ? fontEntry(inputs.fontChoice).faceName
                                                : std::string_view(options.faceName));
    canvas.setFontSize(sizeEntry(inputs.sizeChoice).points, options.ppi);
    canvas.setInk(options.ink);
}

// Rows [from, to) of the strip x = 0 .. pitch-1; exactly 0x00FFFFFF is
// background, anything else (including outside the surface) foreground.
void sampleRows(const Canvas& canvas, long long from, long long to, int pitch,
                const ConversionInputs& inputs, RowSink& sink)
{
    std::string row;
    row.reserve(std::size_t(pitch) * std::max(inputs.foreground.size(), inputs.background.size()));
    for (long long y = from; y < to; ++y) {
        row.clear();
        for (int x = 0; x < pitch; ++x)
            row += canvas.pixel(x, y) == kWhite ? inputs.background : inputs.foreground;
        sink.row(row);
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

Bitmap blankSurfaceFor(const ConversionInputs& inputs)
{
    const long long height = (long long)countUnits(inputs.text) * sizeEntry(inputs.sizeChoice).cellPitch;
    return Bitmap(kBlankSurfaceWidth, int(std::min<long long>(height, 0x7FFFFFFF)));
}

void convertOnBlank(const ConversionInputs& inputs, RowSink& sink, const DrawingOptions& options)
{
    const long long pitch = sizeEntry(inputs.sizeChoice).cellPitch;
    Bitmap band;
    Canvas canvas(band, fontsOf(options));
    prepare(canvas, inputs, options);

    // How far any unit reaches above and below its own cell top; a unit
    // overflowing into later cells is painted over there by their boxes.
    long long above = 0;
    long long below = pitch;
    long long units = 0;
    {
        UnitCursor cursor(inputs.text);
        for (std::string_view unit; cursor.next(unit); ++units) {
            const Canvas::Reach reach = canvas.reach(unit);
            above = std::max<long long>(above, -reach.top);
            below = std::max<long long>(below, reach.bottom);
        }
    }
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
