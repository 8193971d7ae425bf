#include "charart/art.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "art/canvas.h"
#include "art/paper_margin.h"
#include "art/plan.h"
#include "art/row_drawing.h"
#include "fonts/font.h"
#include "charart/bmp_reader.h"
#include "charart/image_writer.h"
#include "charart/output_file.h"
#include "charart/picture_file.h"
#include "pictures/bmp_ink.h"
#include "pictures/picture_decoders.h"
#include "pictures/picture_rows.h"
#include "pictures/picture_source.h"
#include "text/units.h"

namespace charart {

namespace {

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

// A canvas on a picture in colour or in ink bits, set up as the plan says.
template <typename Surface>
Canvas canvasFor(const ArtPlan& plan, Surface& surface)
{
    Canvas canvas(surface, planState(plan).faces);
    canvas.setInk(plan.options().ink);
    canvas.setCell(plan.pitch());
    canvas.setGlyphColours(plan.options().glyphColours);
    return canvas;
}

// Turns surface rows into mask rows: a pixel of exactly 0x00FFFFFF is
// blank, anything else (including outside the surface) ink.
class Sampler {
public:
    Sampler(long long width, RowSink& sink) : width_(width), bits_(std::size_t((width + 7) / 8), 0), sink_(sink) {}

    void row(std::span<const Colour> pixels)
    {
        const long long inside = std::min<long long>((long long)pixels.size(), width_);
        std::uint8_t* const out = bits_.data();
        packInk(pixels.data(), inside, out);
        setBits(out, inside, width_);
        sink_.row(MaskRow(out, width_, pixels.data(), inside));
    }

private:
    long long width_;
    std::vector<std::uint8_t> bits_;
    RowSink& sink_;
};

// Draws the next row of cells, each unit at its cell's top-left corner;
// false after the last row.
bool drawNextRow(Canvas& canvas, GridWalker& walker, std::vector<GridWalker::Cell>& cells, long long top,
                 int pitch)
{
    if (!walker.next(cells))
        return false;
    drawCells(canvas, cells, top, pitch, walker.horizontal());
    return true;
}

// The whole grid, row of cells after row of cells, from the surface's top.
template <typename Surface>
void drawGrid(const ArtPlan& plan, Surface& surface)
{
    const int pitch = plan.pitch();
    Canvas canvas = canvasFor(plan, surface);
    GridWalker walker(planState(plan).grid);
    std::vector<GridWalker::Cell> cells;
    for (long long row = 0; drawNextRow(canvas, walker, cells, row * pitch, pitch); ++row) {
    }
}

void sample(const ArtPlan& plan, const Bitmap& surface, RowSink& sink)
{
    const ArtSize size = plan.artSize();
    Sampler sampler(size.pieces, sink);
    const long long inside = std::min<long long>(size.rows, surface.height());
    for (long long y = 0; y < inside; ++y)
        sampler.row({surface.row(int(y)), std::size_t(surface.width())});
    for (long long y = inside; y < size.rows; ++y)
        sampler.row({});
}

void drawAndSample(const ArtPlan& plan, Bitmap& surface, RowSink& sink)
{
    drawGrid(plan, surface);
    sample(plan, surface, sink);
}

// Ink bits as colours for the image writer: white, or the ink colour.
class InkRows final : public PictureRows {
public:
    InkRows(const InkBand& bits, Colour ink) : bits_(bits), ink_(ink) {}
    int width() const override { return int(bits_.width()); }
    int height() const override { return bits_.height(); }
    const Colour* row(int y, Colour* scratch) const override
    {
        const std::uint8_t* bits = bits_.row(y);
        for (long long x = 0; x < bits_.width(); ++x)
            scratch[x] = (bits[x >> 3] >> (x & 7)) & 1 ? ink_ : kWhite;
        return scratch;
    }

private:
    const InkBand& bits_;
    Colour ink_;
};

// The rows of a picture held as ink bits: pieces past its right or bottom
// edge are ink.
void sampleInk(const ArtPlan& plan, const InkBand& picture, RowSink& sink)
{
    const ArtSize size = plan.artSize();
    const Colour ink = plan.options().ink;
    const long long shared = std::min(size.pieces, picture.width());
    const auto bytes = std::size_t((size.pieces + 7) / 8);
    InkBand below(size.pieces, 1);
    setBits(below.row(0), 0, size.pieces);
    // A picture row that covers the art in whole bytes is the mask row as
    // it stands; any other is copied, with ink past the picture's edge.
    const bool asItStands = picture.width() >= size.pieces && size.pieces % 8 == 0;
    InkBand line(size.pieces, 1);
    std::uint8_t* bits = line.row(0);
    for (long long y = 0; y < size.rows; ++y) {
        if (y >= picture.height()) {
            sink.row(MaskRow(below.row(0), size.pieces, ink));
        } else if (asItStands) {
            sink.row(MaskRow(picture.row(int(y)), size.pieces, ink));
        } else {
            std::memcpy(bits, below.row(0), bytes);
            clearBits(bits, 0, shared);
            orBits(bits, 0, picture.row(int(y)), 0, shared);
            sink.row(MaskRow(bits, size.pieces, ink));
        }
    }
}

void convertOnBmpBytes(const ArtPlan& plan, std::span<const std::uint8_t> bytes, const std::string& name,
                       RowSink& sink)
{
    InkBand picture = decodeBmpInk(bytes, name);
    drawGrid(plan, picture);
    sampleInk(plan, picture, sink);
}

// A picture file read once: a bitmap taken as it is goes as ink bits, any
// other picture is decoded in colour.
void convertOnPictureFile(const ArtPlan& plan, const std::string& path, const PictureOptions& options,
                          RowSink& sink)
{
    PictureSource source(path);
    if (options.asItIs() && pictureFormatOf(source.head()) == PictureFormat::Bmp) {
        convertOnBmpBytes(plan, source.readWhole(bmpUsefulLength(source.head())), path, sink);
        return;
    }
    Bitmap picture = decodePicture(source, options);
    drawAndSample(plan, picture, sink);
}

// The whole blank surface drawn as ink bits, saved, then sampled.
void saveAndConvertOnBlank(const ArtPlan& plan, OutputFile& image, RowSink& sink)
{
    const SurfaceSize size = plan.blankSurfaceSize();
    checkImageSize(image.path(), size.width, size.height);
    if (size.width > INT_MAX || size.height > INT_MAX)
        throw std::bad_alloc();
    InkBand picture(size.width, int(size.height));
    drawGrid(plan, picture);
    writeImage(InkRows(picture, plan.options().ink), image);
    image.flush();
    sampleInk(plan, picture, sink);
}

// The blank surface drawn and sampled a few rows of cells at a time.
void convertOnBlank(const ArtPlan& plan, RowSink& sink)
{
    const long long pitch = plan.pitch();
    const SurfaceSize blank = plan.blankSurfaceSize();
    const Colour ink = plan.options().ink;
    // How far any unit reaches above and below its own cell top; a unit
    // overflowing into later cells is painted over there by their boxes. A
    // unit reaches as far as its farthest glyph, so the text's distinct
    // characters tell, and each unit is laid out only when it is drawn.
    InkBand band;
    Canvas canvas = canvasFor(plan, band);
    const Reach reach = canvas.reachBound(distinctCharacters(plan.inputs().text));
    const long long above = -reach.top;
    const long long below = std::max<long long>(pitch, reach.bottom);
    const long long surfaceHeight = blank.height;
    // The band holds what a row of cells may touch and one row of cells
    // more, so it slides once a row of cells; what it moves is a small
    // part of what the writers make of the rows it hands out.
    band = InkBand(blank.width, int(above + below + 2 * pitch));
    long long origin = 0;
    canvas.setBand(origin, surfaceHeight);

    long long sampled = 0;  // rows before this one are final and handed out
    const auto sampleUpTo = [&](long long end) {
        for (; sampled < end; ++sampled)
            sink.row(MaskRow(band.row(int(sampled - origin)), blank.width, ink));
    };
    std::vector<GridWalker::Cell> cells;
    GridWalker walker(planState(plan).grid);
    for (long long row = 0;; ++row) {
        const long long top = row * pitch;
        if (top + below > origin + band.height()) {
            // Slide the band down to the first row not yet sampled.
            band.slide(int(sampled - origin));
            origin = sampled;
            canvas.setBand(origin, surfaceHeight);
        }
        if (!drawNextRow(canvas, walker, cells, top, int(pitch)))
            break;
        sampleUpTo(std::min(surfaceHeight, top + pitch - above));
    }
    sampleUpTo(surfaceHeight);
}

}  // namespace

PictureOptions ArtPicture::reading(long long width) const
{
    PictureOptions options;
    options.width = width;
    options.threshold = threshold;
    options.tone = tone.value_or(fit ? ToneMethod::Automatic : ToneMethod::Keep);
    options.invert = invert;
    options.levels = levels;
    options.adjustment = adjustment;
    if (colours)
        options.paper = paper;
    return options;
}

Bitmap ArtPicture::read(const PictureOptions& options) const
{
    if (path.empty() && bitmap)
        return preparePicture(*bitmap, options, "the picture");
    return readPictureFile(path, options);
}

void convert(const ArtPlan& plan, RowSink& sink, const KeepDrawing& keep)
{
    const ArtPicture& named = plan.options().picture;
    const PictureOptions options = named.reading();
    // A picture saved, handed back, fitted or giving the ink its colours is
    // held whole, in colour, as is the surface colour glyphs draw on in
    // their own colours; otherwise the art is drawn as ink bits, a bit
    // a pixel: on a bitmap taken as it is, on the whole blank surface when
    // it is saved, or on the blank surface band by band.
    const bool glyphColours = plan.options().glyphColours;
    std::optional<Bitmap> picture = planState(plan).fitted;
    if (!picture && !named.path.empty() && (keep.image || keep.drawing || named.colours || glyphColours))
        picture = readPictureFile(named.path, options);
    // Drawn on a copy, so that the given picture serves the next conversion
    // as it was.
    if (!picture && named.path.empty() && named.bitmap)
        picture = named.read(options);
    if (!picture && !keep.drawing && glyphColours)
        picture = plan.blankSurface();
    if (!picture && keep.drawing) {
        // Drawn on the caller's surface as it stands.
        if (keep.image)
            checkImageSize(keep.image->path(), keep.drawing->width(), keep.drawing->height());
        drawGrid(plan, *keep.drawing);
        if (keep.image) {
            writeImage(*keep.drawing, *keep.image);
            keep.image->flush();
        }
        sample(plan, *keep.drawing, sink);
    } else if (picture) {
        // A picture the image format cannot hold is refused before
        // anything is drawn.
        if (keep.image)
            checkImageSize(keep.image->path(), picture->width(), picture->height());
        Bitmap& surface = keep.drawing ? (*keep.drawing = std::move(*picture)) : *picture;
        // A surface shown grows with paper, so a small picture still shows
        // the whole text; art alone keeps ink past a picture's edges.
        if (keep.drawing)
            extendWithPaper(plan, surface);
        drawGrid(plan, surface);
        if (keep.image) {
            writeImage(surface, *keep.image);
            keep.image->flush();
        }
        sample(plan, surface, sink);
    } else if (keep.image) {
        saveAndConvertOnBlank(plan, *keep.image, sink);
    } else if (!named.path.empty()) {
        convertOnPictureFile(plan, named.path, options, sink);
    } else {
        convertOnBlank(plan, sink);
    }
}

// Each character is looked up in the faces once, however often it comes.
std::string missingCharacters(const ArtPlan& plan)
{
    const std::string distinct = distinctCharacters(plan.inputs().text);
    Faces& faces = planState(plan).faces;
    std::string missing;
    for (std::size_t pos = 0; pos < distinct.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(distinct, pos);
        if (isControl(c))
            continue;
        Font& font = c < 0x80 ? faces.halfWidthFont() : faces.font();
        if (!font.has(c))
            missing.append(distinct, start, pos - start);
    }
    return missing;
}

}  // namespace charart
