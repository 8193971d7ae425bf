// A whole conversion from random text, fill strings, choices and surface
// bytes. Besides crashes it checks the shape of the output, and that the
// streamed blank-surface path gives the same rows as drawing everything on
// one bitmap.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "conversion.h"
#include "conversion_error.h"
#include "text_units.h"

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
    inputs.text = input.ConsumeRandomLengthString(48);
    inputs.foreground = input.ConsumeRandomLengthString(4);
    inputs.background = input.ConsumeRandomLengthString(4);
    const std::vector<std::uint8_t> surfaceBytes = input.ConsumeRemainingBytes<std::uint8_t>();

    const std::size_t pitch = std::size_t(charart::sizeEntry(inputs.sizeChoice).cellPitch);
    const std::size_t expectedRows = charart::countUnits(inputs.text) * pitch;

    charart::Bitmap surface;
    bool loaded = false;
    if (!surfaceBytes.empty()) {
        try {
            surface = charart::decodeBmp(surfaceBytes);
            loaded = surface.width() <= 4096 && surface.height() <= 4096;
        } catch (const charart::ConversionError&) {
        }
    }
    if (loaded) {
        Rows drawn;
        charart::drawAndSample(inputs, surface, drawn, options);
        check(drawn.rows.size() == expectedRows);
        return 0;
    }

    Rows streamed;
    charart::convertOnBlank(inputs, streamed, options);
    check(streamed.rows.size() == expectedRows);
    charart::Bitmap blank = charart::blankSurfaceFor(inputs);
    Rows whole;
    charart::drawAndSample(inputs, blank, whole, options);
    check(whole.rows == streamed.rows);
    return 0;
}
