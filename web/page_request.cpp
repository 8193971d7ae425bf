#include "page_request.h"

#include <string>

#include "charart/colours.h"
#include "charart/error.h"
#include "charart/settings.h"

namespace charart::web {

namespace {

// The colours as charart-cli takes them from --ink, --gradient and
// --paper; none unless an ink or a paper colour is given, as there.
std::optional<ArtColours> coloursNamed(const std::string& ink, const std::string& gradient,
                                       const std::string& paper)
{
    if (ink.empty() && paper.empty())
        return std::nullopt;
    ArtColours colours;
    if (ink == "picture")
        throw Error(Error::Kind::Usage,
                    "The ink colour picture takes its colours from a picture, which the page has none of: use "
                    "charart-cli -b FILE --ink picture");
    if (!ink.empty())
        colours.ink = inkColoursNamed(ink, "ink", false);
    colours.ink.direction = gradientNamed(gradient, "gradient");
    if (!paper.empty())
        colours.paper = colourNamed(paper, "paper");
    return colours;
}

}  // namespace

// The request the page's inputs make: charart-cli -f FILE with the same
// text, strings, size, layout and colours.
ConversionRequest pageRequest(const char* text, const char* ink, const char* blank, const char* fontFile,
                              int sizeChoice, int horizontal, int width, const char* format,
                              const char* lineEnding, const char* inkColours, const char* gradient,
                              const char* paper)
{
    ConversionRequest request;
    request.colours = coloursNamed(inkColours, gradient, paper);
    request.text = text;
    request.ink = ink;
    request.blank = blank;
    request.fontFile = FontFile{fontFile, 0};
    if (sizeChoice < 0 || sizeChoice >= int(kSizeTable.size()))
        throw Error(Error::Kind::Usage, "There is no size " + std::to_string(sizeChoice));
    request.sizeChoice = sizeChoice;
    request.splitLines = true;
    request.horizontal = horizontal != 0;
    request.width = width;
    const std::optional<ArtFormat> named = artFormatNamed(format);
    if (!named)
        throw Error(Error::Kind::Usage, "There is no format " + std::string(format));
    request.format = *named;
    request.lineEnding = lineEnding;
    return request;
}

}  // namespace charart::web
