// What the page's worker calls: one conversion through the library's
// public surface, as charart-cli makes it with -f FILE, into a device of the
// worker's memory file system that hands the bytes to its script.
#include <emscripten/emscripten.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charart/art.h"
#include "charart/bitmap.h"
#include "charart/colours.h"
#include "charart/error.h"
#include "charart/font_library.h"
#include "charart/formats.h"
#include "charart/output_file.h"

using namespace charart;

namespace {

// The most bytes of art the page takes: some 3,000 units at the largest
// size, or 15,000 at the smallest. A box holding much more makes a browser
// tab stop answering while it lays the text out.
constexpr long long kMostArtBytes = 16ll << 20;

std::string lastError;
ArtSize lastSize;
std::string lastPaper;
std::string lastMissing;
// The picture the art is drawn on, as charart-cli -b draws on one; none
// draws on a blank surface.
std::optional<Bitmap> picture;

FontLibrary& fonts()
{
    static FontLibrary library;
    return library;
}

// The page's faces come in slices (see web/make-faces), named one a line:
// the first is the face asked for, the rest draw, in order, what it lacks.
void nameFaces(DrawingOptions& drawing, std::string_view files)
{
    bool first = true;
    while (!files.empty()) {
        const std::size_t end = std::min(files.find('\n'), files.size());
        if (end > 0) {
            FontFile file{std::string(files.substr(0, end)), 0};
            if (first)
                drawing.fontFile = std::move(file);
            else
                drawing.fallbackFiles.push_back(std::move(file));
            first = false;
        }
        files.remove_prefix(std::min(end + 1, files.size()));
    }
}

// A width as the page's field holds it, a double so that no value wraps:
// past what a long long holds, as on the command line, it is no limit in
// practice.
long long widthOf(double width)
{
    if (!(width > 0))
        return 0;
    return width >= 9.2e18 ? std::numeric_limits<long long>::max() : static_cast<long long>(width);
}

// The art as a picture, a pixel a piece in RGBA, a row after another: ink
// in the colour the html writer gives that piece, the rest paper. The page
// hands the bytes to a canvas as they are.
class Pixels final : public RowSink {
public:
    Pixels(OutputFile& out, const ArtColours& colours, ArtSize size)
        : out_(out), painter_(colours.ink, size), paper_(colours.paper.value_or(kWhite))
    {
    }
    void row(const MaskRow& row) override
    {
        line_.resize(std::size_t(row.pieces()) * 4);
        for (long long x = 0; x < row.pieces(); ++x) {
            const Colour colour = row.ink(x) ? painter_.at(x, y_, row) : paper_;
            char* pixel = line_.data() + x * 4;
            pixel[0] = char(redOf(colour));
            pixel[1] = char(greenOf(colour));
            pixel[2] = char(blueOf(colour));
            pixel[3] = char(0xff);
        }
        ++y_;
        out_.write(line_);
    }

private:
    OutputFile& out_;
    InkPainter painter_;
    Colour paper_;
    std::string line_;
    long long y_ = 0;
};

// The colours as charart-cli takes them from --ink, --gradient and
// --paper; none unless an ink or a paper colour is given, as there.
std::optional<ArtColours> coloursNamed(const std::string& ink, const std::string& gradient,
                                       const std::string& paper)
{
    if (ink.empty() && paper.empty())
        return std::nullopt;
    ArtColours colours;
    if (ink == "picture" && !picture)
        throw Error(Error::Kind::Usage,
                    "The ink colour picture takes its colours from a picture, which the page has none of: use "
                    "charart-cli -b FILE --ink picture");
    if (!ink.empty())
        colours.ink = inkColoursNamed(ink, "ink");
    colours.ink.direction = gradientNamed(gradient, "gradient");
    if (!paper.empty())
        colours.paper = colourNamed(paper, "paper");
    return colours;
}

// On the page's picture, drawn on a copy so that the next conversion finds
// it as it was given, or on a blank surface.
void convertOn(const ArtPlan& plan, RowSink& sink)
{
    if (picture) {
        Bitmap surface = *picture;
        drawAndSample(plan, surface, sink);
    } else {
        convertOnBlank(plan, sink);
    }
}

void convertTo(const char* path, ArtPlan plan, const std::string& format, const std::string& lineEnding,
               const std::optional<ArtColours>& colours)
{
    const ConversionInputs& inputs = plan.inputs();
    const ArtSize size = plan.artSize();
    const long long pieceBytes = std::max<long long>(
        1, std::max(inputs.foreground.size(), inputs.background.size()));
    if (size.rows > 0 && (size.pieces + 2) * pieceBytes > kMostArtBytes / size.rows)
        throw Error(Error::Kind::Usage, "The art would take " +
                                            std::to_string(size.rows * (size.pieces + 2) * pieceBytes >> 20) +
                                            " MB; the page shows up to " + std::to_string(kMostArtBytes >> 20) +
                                            " MB: shorten the text or choose a smaller size");
    // What no face has draws as the face's missing-glyph box, as on the
    // command line; the page names it beside the art.
    lastMissing = missingCharacters(plan);
    lastSize = size;
    lastPaper = colours && colours->paper ? hexColour(*colours->paper) : "";
    OutputFile out(path);
    if (format == "pixels") {
        // Without colours, black on white as charart-cli --image draws.
        Pixels pixels(out, colours.value_or(ArtColours{}), size);
        convertOn(plan, pixels);
    } else {
        ArtStyle style;
        style.ink = inputs.foreground;
        style.blank = inputs.background;
        style.lineEnding = lineEnding;
        style.title = titleSource(inputs.text);
        style.size = size;
        // The text format stays plain, as on the command line.
        if (format != "text")
            style.colours = colours;
        const std::unique_ptr<ArtWriter> writer = makeArtWriter(*artFormatNamed(format), style, out);
        convertOn(plan, *writer);
        writer->finish();
    }
    out.commit();
}

}  // namespace

extern "C" {

// Converts `text` with the faces in `fontFiles` (see nameFaces()) at size
// `sizeChoice` into `path`, in `format` (text, html or svg as charart-cli
// writes them, or pixels for the PNG); a line break in the text starts a new line, as on
// the command line. `inkColours`, `gradient` and `paper` are the values of
// charart-cli's --ink, --gradient and --paper, an empty one not given.
// Returns 0, or 1 with the message in charart_error(). Characters that no
// face has are drawn as the first face's missing-glyph box and listed in
// charart_missing().
EMSCRIPTEN_KEEPALIVE int charart_convert(const char* path, const char* text, const char* ink, const char* blank,
                                         const char* fontFiles, int sizeChoice, int horizontal, double width,
                                         const char* format, const char* lineEnding, const char* inkColours,
                                         const char* gradient, const char* paper)
{
    try {
        const std::optional<ArtColours> colours = coloursNamed(inkColours, gradient, paper);
        ConversionInputs inputs;
        inputs.text = text;
        inputs.foreground = ink;
        inputs.background = blank;
        inputs.sizeChoice = sizeChoice;
        DrawingOptions drawing;
        nameFaces(drawing, fontFiles);
        drawing.grid.splitLines = true;
        drawing.grid.horizontal = horizontal != 0;
        drawing.grid.width = widthOf(width);
        drawing.grid.pieceColumns =
            pieceColumns(artFormatNamed(format).value_or(ArtFormat::Text), inputs.foreground, inputs.background);
        convertTo(path, ArtPlan(fonts(), std::move(inputs), std::move(drawing)), format, lineEnding, colours);
        return 0;
    } catch (const Error& error) {
        // The page's messages start as sentences, the library's as a
        // command line's.
        lastError = withFinalPeriod(error.plainly());
        if (!lastError.empty() && lastError[0] >= 'a' && lastError[0] <= 'z')
            lastError[0] = char(lastError[0] - 'a' + 'A');
    } catch (const std::bad_alloc&) {
        lastError = "Out of memory: shorten the text or choose a smaller size.";
    } catch (const std::exception& error) {
        lastError = error.what();
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* charart_error()
{
    return lastError.c_str();
}

// The characters of the last art that no face has, each once, UTF-8.
EMSCRIPTEN_KEEPALIVE const char* charart_missing()
{
    return lastMissing.c_str();
}

// The characters of `text` that none of the faces in `fontFiles` has, each
// once, UTF-8, into charart_missing(): the worker fetches the slices that
// may have them before it converts. Returns 0, or 1 with the message in
// charart_error().
EMSCRIPTEN_KEEPALIVE int charart_find_missing(const char* text, const char* fontFiles)
{
    try {
        ConversionInputs inputs;
        inputs.text = text;
        DrawingOptions drawing;
        nameFaces(drawing, fontFiles);
        lastMissing = missingCharacters(ArtPlan(fonts(), std::move(inputs), std::move(drawing)));
        return 0;
    } catch (const Error& error) {
        lastError = withFinalPeriod(error.plainly());
    } catch (const std::bad_alloc&) {
        lastError = "Out of memory: shorten the text or choose a smaller size.";
    } catch (const std::exception& error) {
        lastError = error.what();
    }
    return 1;
}

// Takes the picture the art is drawn on from the browser, which decoded
// it: `width` × `height` pixels of RGBA, a row after another. A pixel less
// than half opaque is paper, as charart-cli reads a picture's alpha.
// Returns 0, or 1 with the message in charart_error().
EMSCRIPTEN_KEEPALIVE int charart_set_picture(const std::uint8_t* rgba, int width, int height)
{
    try {
        Bitmap given(width, height);
        for (int y = 0; y < given.height(); ++y) {
            Colour* row = given.row(y);
            const std::uint8_t* bytes = rgba + std::size_t(y) * std::size_t(given.width()) * 4;
            for (int x = 0; x < given.width(); ++x, bytes += 4)
                row[x] = bytes[3] < 128 ? kWhite : makeColour(bytes[0], bytes[1], bytes[2]);
        }
        picture = std::move(given);
        return 0;
    } catch (const std::bad_alloc&) {
        lastError = "Out of memory: the picture is too large for this page.";
    }
    return 1;
}

// Back to drawing on a blank surface.
EMSCRIPTEN_KEEPALIVE void charart_clear_picture()
{
    picture.reset();
}

// The last art's size: its rows, and the pieces in each.
EMSCRIPTEN_KEEPALIVE double charart_rows()
{
    return double(lastSize.rows);
}

EMSCRIPTEN_KEEPALIVE double charart_pieces()
{
    return double(lastSize.pieces);
}

// The last art's paper colour as #rrggbb, for the page to show the art on;
// empty when none was given.
EMSCRIPTEN_KEEPALIVE const char* charart_paper()
{
    return lastPaper.c_str();
}

}  // extern "C"

// Display columns are counted as a UTF-8 terminal counts them, so that a
// width gives the rows charart-cli gives there.
int main()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}
