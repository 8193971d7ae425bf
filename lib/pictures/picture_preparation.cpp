#include "pictures/picture_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pictures/picture_scaling.h"
#include "pictures/tone.h"

namespace charart {

namespace {

// Luma in thousandths (Rec. 601: 299 R + 587 G + 114 B), against a
// percent of white's 255000. Inverted, the pixels at or above it are ink,
// a pure white one as the nearest colour that is not.
void applyThreshold(Bitmap& picture, int percent, bool invert)
{
    const std::uint32_t limit = std::uint32_t(percent) * 2550;
    for (int y = 0; y < picture.height(); ++y) {
        Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const Colour c = row[x];
            if ((299u * redOf(c) + 587u * greenOf(c) + 114u * blueOf(c) >= limit) != invert)
                row[x] = kWhite;
            else if (c == kWhite)
                row[x] = makeColour(254, 254, 254);
        }
    }
}

}  // namespace

Bitmap preparePicture(Bitmap picture, const PictureOptions& options, const std::string& name, double fullWidth,
                      double fullHeight)
{
    // The tone is chosen on the picture before scaling blends its edges.
    const ToneMethod tone = resolveTone(options.tone, picture, options.paper.has_value());
    // Only a dither spreads a photograph's tones; a cut, an outline or
    // the paper's colour take a flat picture's as they are.
    const bool photograph =
        tone == ToneMethod::FloydSteinberg || tone == ToneMethod::Atkinson || tone == ToneMethod::Ordered;
    const std::optional<ToneTable> table = toneTable(picture, options.adjustment, photograph);
    if (options.width > 0 && !picture.empty()) {
        const long long height = std::max(1LL, std::llround(fullHeight * double(options.width) / fullWidth));
        if (options.width != picture.width() || height != picture.height())
            picture = scalePicture(picture, options.width, height, name);
    }
    if (table)
        applyToneTable(picture, *table);
    if (options.threshold)
        applyThreshold(picture, *options.threshold, options.invert);
    else if (tone != ToneMethod::Keep || options.invert)
        applyTone(picture, tone, options.invert, options.levels, options.paper.value_or(kWhite));
    return picture;
}

Bitmap preparePicture(Bitmap picture, const PictureOptions& options, const std::string& name)
{
    const double width = picture.width();
    const double height = picture.height();
    return preparePicture(std::move(picture), options, name, width, height);
}

}  // namespace charart
