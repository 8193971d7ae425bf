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
#include "text/grid.h"
#include "text/units.h"

namespace {

struct Rows : charart::RowSink {
    std::vector<std::string> rows;
    void row(std::string_view r) override { rows.emplace_back(r); }
};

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

    const int pitch = charart::sizeEntry(inputs.sizeChoice).cellPitch;
    const charart::GridLayout grid(inputs.text, options.grid, pitch,
                                   charart::pieceColumns(inputs.foreground, inputs.background));
    const std::size_t expectedRows = std::size_t(grid.rows() * pitch);
    const std::size_t expectedPieces = std::size_t(grid.columns() * pitch);
    // Every line's units have a cell, and every band or block at least one.
    std::size_t units = 0;
    charart::LineCursor lines(inputs.text, options.grid.splitLines);
    for (std::string_view line; lines.next(line);)
        units += charart::countUnits(line);
    check(std::size_t(grid.rows() * grid.columns()) >= units);
    check(grid.cellsAcross() >= 1);
    const long long columns = charart::pieceColumns(inputs.foreground, inputs.background);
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
        Rows drawn;
        charart::drawAndSample(inputs, surface, drawn, options);
        check(drawn.rows.size() == expectedRows);
        for (const std::string& row : drawn.rows)
            check(piecesOf(row) == expectedPieces);
        return 0;
    }

    Rows streamed;
    charart::convertOnBlank(inputs, streamed, options);
    check(streamed.rows.size() == expectedRows);
    for (const std::string& row : streamed.rows)
        check(piecesOf(row) == expectedPieces);
    charart::Bitmap blank = charart::blankSurfaceFor(inputs, options);
    Rows whole;
    charart::drawAndSample(inputs, blank, whole, options);
    check(whole.rows == streamed.rows);
    return 0;
}
