// A whole conversion from random text, fill strings, choices, layout and
// surface bytes. Besides crashes it checks the shape of the output, and that
// the streamed blank-surface path gives the same rows as drawing the whole
// grid on one bitmap first.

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
    const charart::GridLayout& grid = plan.state().grid;
    const std::size_t expectedRows = std::size_t(grid.rows() * pitch);
    const std::size_t expectedPieces = std::size_t(grid.columns() * pitch);
    check(plan.artSize().rows == (long long)expectedRows && plan.artSize().pieces == (long long)expectedPieces);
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
        charart::drawAndSample(plan, surface, drawn);
        check(drawn.rows.size() == expectedRows);
        for (const std::string& row : drawn.rows)
            check(piecesOf(row) == expectedPieces);
        return 0;
    }

    Rows streamed(inputs);
    charart::convertOnBlank(plan, streamed);
    check(streamed.rows.size() == expectedRows);
    for (const std::string& row : streamed.rows)
        check(piecesOf(row) == expectedPieces);
    charart::Bitmap blank = plan.blankSurface();
    Rows whole(inputs);
    charart::drawAndSample(plan, blank, whole);
    check(whole.rows == streamed.rows);
    return 0;
}
