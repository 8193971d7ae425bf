#pragma once

// What the library's tests share: one font library for the test program,
// and conversions that collect their rows as text.

#include <string>
#include <string_view>
#include <vector>

#include "charart/art.h"
#include "charart/font_library.h"

namespace charart::test {

inline FontLibrary& testFonts()
{
    static FontLibrary* const library = new FontLibrary(FontLibrary::forProgram());
    return *library;
}

inline ArtPlan planOf(const ConversionInputs& inputs, const DrawingOptions& options = {})
{
    return ArtPlan(testFonts(), inputs, options);
}

// The rows of a conversion, each piece its fill string.
struct Collect {
    std::vector<std::string> rows;
};

class Collector final : public TextRows {
public:
    Collector(const ConversionInputs& inputs, Collect& into)
        : TextRows(inputs.foreground, inputs.background), into_(into)
    {
    }
    void text(std::string_view row) override { into_.rows.emplace_back(row); }

private:
    Collect& into_;
};

// The one conversion call, on the surface as it stands.
inline void drawAndSample(const ConversionInputs& inputs, Bitmap& surface, Collect& rows,
                          const DrawingOptions& options = {})
{
    Collector sink(inputs, rows);
    charart::convert(planOf(inputs, options), sink, {.drawing = &surface});
}

// On the blank surface, band by band.
inline void convertOnBlank(const ConversionInputs& inputs, Collect& rows, const DrawingOptions& options = {})
{
    Collector sink(inputs, rows);
    charart::convert(planOf(inputs, options), sink);
}

// On the picture at `back`, read whole into `picture`.
inline void convert(const ConversionInputs& inputs, const std::string& back, Bitmap& picture, Collect& rows,
                    DrawingOptions options = {})
{
    Collector sink(inputs, rows);
    options.picture.path = back;
    charart::convert(planOf(inputs, options), sink, {.drawing = &picture});
}

// On the bitmap at `path` taken as it is, as ink bits.
inline void convertOnBmp(const ConversionInputs& inputs, const std::string& path, Collect& rows,
                         DrawingOptions options = {})
{
    Collector sink(inputs, rows);
    options.picture.path = path;
    charart::convert(planOf(inputs, options), sink);
}

// Rows nobody reads, for a drawing alone.
struct NoRows final : RowSink {
    void row(const MaskRow&) override {}
};

inline Bitmap blankSurfaceFor(const ConversionInputs& inputs, const DrawingOptions& options = {})
{
    return planOf(inputs, options).blankSurface();
}

}  // namespace charart::test
