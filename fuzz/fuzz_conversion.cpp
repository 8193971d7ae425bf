// A whole conversion from random text, fill strings, choices, layout and
// surface bytes. Besides crashes it checks the shape of the output, that
// the streamed blank-surface path gives the same rows as drawing the whole
// grid on one bitmap first, and that the SVG of any text the command line
// accepts is well-formed XML.

#include <expat.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "charart/bmp_reader.h"
#include "charart/art.h"
#include "charart/error.h"
#include "art/plan.h"
#include "charart/formats.h"
#include "charart/byte_sink.h"
#include "charart/text_encoding.h"
#include "fonts/shaping.h"
#include "formats/xml_text.h"
#include "text/grid.h"
#include "text/units.h"

namespace {

struct Rows : charart::TextRows {
    explicit Rows(const charart::ConversionInputs& inputs) : TextRows(inputs.foreground, inputs.background) {}
    std::vector<std::string> rows;
    void text(std::string_view r) override { rows.emplace_back(r); }
};

charart::FontLibrary& fuzzFonts()
{
    static charart::FontLibrary* const library = new charart::FontLibrary(charart::FontLibrary::forProgram());
    return *library;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The file `format` makes of the text, as charart-cli writes it; empty when
// the writer refuses (an SVG of no pixels). It goes to a buffer in memory,
// as the page's and the window's do.
std::string document(charart::ArtFormat format, const charart::ArtPlan& plan)
{
    const charart::ConversionInputs& inputs = plan.inputs();
    charart::ArtStyle style;
    style.ink = inputs.foreground;
    style.blank = inputs.background;
    style.title = charart::titleSource(inputs.text);
    style.size = plan.artSize();
    charart::StringSink out;
    try {
        const auto writer = charart::makeArtWriter(format, style, out);
        charart::convert(plan, *writer);
        writer->finish();
    } catch (const charart::Error&) {
        return {};
    }
    return out.take();
}

bool wellFormedXml(const std::string& bytes)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool parsed = XML_Parse(parser, bytes.data(), int(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    charart::ConversionInputs inputs;
    inputs.fontChoice = input.ConsumeIntegralInRange(0, 7);
    inputs.sizeChoice = input.ConsumeIntegralInRange(0, 3);
    charart::DrawingOptions options;
    options.ppi = input.ConsumeIntegralInRange(1, 400);
    options.ink = input.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
    options.grid.splitLines = input.ConsumeBool();
    options.grid.horizontal = input.ConsumeBool();
    // Up to a few cells of the widest pitch, with wide fill strings.
    options.grid.width = input.ConsumeIntegralInRange(0, 640);
    inputs.text = input.ConsumeRandomLengthString(48);
    inputs.foreground = input.ConsumeRandomLengthString(4);
    inputs.background = input.ConsumeRandomLengthString(4);
    const std::vector<std::uint8_t> surfaceBytes = input.ConsumeRemainingBytes<std::uint8_t>();

    const long long columns = charart::pieceColumns(charart::ArtFormat::Text, inputs.foreground, inputs.background);
    options.grid.pieceColumns = columns;
    const charart::ArtPlan plan(fuzzFonts(), inputs, options);
    const int pitch = plan.pitch();
    const charart::GridLayout& grid = charart::planState(plan).grid;
    const std::size_t expectedRows = std::size_t(grid.rows() * pitch);
    const std::size_t expectedPieces = std::size_t(plan.artSize().pieces);
    check(plan.artSize().rows == (long long)expectedRows);
    // A line of a script drawn as joined runs takes the runs' own widths,
    // never more than their cells; everything else a cell a unit.
    bool runs = false;
    for (std::size_t pos = 0; options.grid.horizontal && !runs && pos < inputs.text.size();)
        runs = charart::drawnAsRun(charart::nextCodePoint(inputs.text, pos));
    check(runs ? expectedPieces <= std::size_t(grid.columns() * pitch)
               : expectedPieces == std::size_t(grid.columns() * pitch));
    // Every line's units have a cell, and every band or block at least one.
    std::size_t units = 0;
    charart::LineCursor lines(inputs.text, options.grid.splitLines);
    for (std::string_view line; lines.next(line);)
        units += charart::countUnits(line);
    check(std::size_t(grid.rows() * grid.columns()) >= units);
    check(grid.cellsAcross() >= 1);
    if (options.grid.width > 0 && columns > 0)
        check(grid.columns() <= 1 || grid.columns() * pitch * columns <= options.grid.width);
    const auto piecesOf = [&](const std::string& row) {
        // Only countable when the fill strings are as long as each other.
        return inputs.foreground.size() == inputs.background.size() && !inputs.foreground.empty()
                   ? row.size() / inputs.foreground.size()
                   : expectedPieces;
    };

    charart::Bitmap surface;
    bool loaded = false;
    if (!surfaceBytes.empty()) {
        try {
            surface = charart::decodeBmp(surfaceBytes);
            loaded = surface.width() <= 4096 && surface.height() <= 4096;
        } catch (const charart::Error&) {
        }
    }
    if (loaded) {
        Rows drawn(inputs);
        charart::convert(plan, drawn, {.drawing = &surface});
        check(drawn.rows.size() == expectedRows);
        for (const std::string& row : drawn.rows)
            check(piecesOf(row) == expectedPieces);
        return 0;
    }

    Rows streamed(inputs);
    charart::convert(plan, streamed);
    check(streamed.rows.size() == expectedRows);
    for (const std::string& row : streamed.rows)
        check(piecesOf(row) == expectedPieces);
    charart::Bitmap blank = plan.blankSurface();
    Rows whole(inputs);
    charart::convert(plan, whole, {.drawing = &blank});
    check(whole.rows == streamed.rows);

    // The command line takes only text valid in its character set.
    try {
        charart::TextEncoding("UTF-8").toUtf8(inputs.text);
    } catch (const charart::Error&) {
        return 0;
    }
    const std::string svg = document(charart::ArtFormat::Svg, plan);
    check(svg.empty() == (expectedRows == 0 || expectedPieces == 0));
    check(svg.empty() || wellFormedXml(svg));
    return 0;
}
