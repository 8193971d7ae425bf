// What the page's worker calls: one conversion through the library's
// public surface, as charart-cli makes it with -f FILE, into a device of the
// worker's memory file system that hands the bytes to its script.
#include <emscripten/emscripten.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "charart/art.h"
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

FontLibrary& fonts()
{
    static FontLibrary library;
    return library;
}

// The art's rows as ink bits, a row after another, each whole bytes with
// the first piece in the lowest bit: the page paints them into a PNG.
class InkBits final : public RowSink {
public:
    explicit InkBits(OutputFile& out) : out_(out) {}
    void row(const MaskRow& row) override
    {
        const std::span<const std::uint8_t> bits = row.bits();
        out_.write(std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()));
    }

private:
    OutputFile& out_;
};

void convertTo(const char* path, ArtPlan plan, const std::string& format, const std::string& lineEnding)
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
    if (const std::string missing = missingCharacters(plan); !missing.empty())
        throw Error(Error::Kind::Usage, "This face has no " + missing +
                                            ": the page's faces hold the characters of GB 2312 and ASCII");
    lastSize = size;
    OutputFile out(path);
    if (format == "bits") {
        InkBits bits(out);
        convertOnBlank(plan, bits);
    } else {
        ArtStyle style;
        style.ink = inputs.foreground;
        style.blank = inputs.background;
        style.lineEnding = lineEnding;
        style.title = titleSource(inputs.text);
        style.size = size;
        const std::unique_ptr<ArtWriter> writer = makeArtWriter(*artFormatNamed(format), style, out);
        convertOnBlank(plan, *writer);
        writer->finish();
    }
    out.commit();
}

}  // namespace

extern "C" {

// Converts `text` with the face in `fontFile` at size `sizeChoice` into
// `path`, in `format` (text, html or svg as charart-cli writes them, or
// bits for the PNG); a line break in the text starts a new line, as on the
// command line. Returns 0, or 1 with the message in charart_error().
EMSCRIPTEN_KEEPALIVE int charart_convert(const char* path, const char* text, const char* ink, const char* blank,
                                         const char* fontFile, int sizeChoice, int horizontal, int width,
                                         const char* format, const char* lineEnding)
{
    try {
        ConversionInputs inputs;
        inputs.text = text;
        inputs.foreground = ink;
        inputs.background = blank;
        inputs.sizeChoice = sizeChoice;
        DrawingOptions drawing;
        drawing.fontFile = FontFile{fontFile, 0};
        drawing.grid.splitLines = true;
        drawing.grid.horizontal = horizontal != 0;
        drawing.grid.width = width;
        drawing.grid.pieceColumns =
            pieceColumns(artFormatNamed(format).value_or(ArtFormat::Text), inputs.foreground, inputs.background);
        convertTo(path, ArtPlan(fonts(), std::move(inputs), std::move(drawing)), format, lineEnding);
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

EMSCRIPTEN_KEEPALIVE const char* charart_error()
{
    return lastError.c_str();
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

}  // extern "C"

// Display columns are counted as a UTF-8 terminal counts them, so that a
// width gives the rows charart-cli gives there.
int main()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}
