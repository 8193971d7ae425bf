#include "page_request.h"

#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "charart/colours.h"
#include "charart/error.h"
#include "charart/settings.h"

namespace charart::web {

namespace {

// The colours as charart-cli takes them from --ink, --gradient and
// --paper; none unless an ink or a paper colour is given, as there.
std::optional<ArtColours> coloursNamed(const std::string& ink, const std::string& gradient,
                                       const std::string& paper, bool pictureHeld)
{
    if (ink.empty() && paper.empty())
        return std::nullopt;
    ArtColours colours;
    if (!ink.empty())
        colours.ink = inkColoursNamed(ink, "ink", pictureHeld);
    colours.ink.direction = gradientNamed(gradient, "gradient");
    if (!paper.empty())
        colours.paper = colourNamed(paper, "paper");
    return colours;
}

// The page's faces come in slices (see web/make-faces), one file a line.
void nameFaces(ConversionRequest& request, std::string_view files)
{
    while (!files.empty()) {
        const std::size_t end = std::min(files.find('\n'), files.size());
        if (end > 0) {
            FontFile file{std::string(files.substr(0, end)), 0};
            if (!request.fontFile)
                request.fontFile = std::move(file);
            else
                request.fallbackFiles.push_back(std::move(file));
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

}  // namespace

ConversionRequest pageRequest(std::string_view text, std::string_view ink, std::string_view blank,
                              const char* fontFiles, int sizeChoice, int horizontal, double width, const char* format,
                              const char* lineEnding, const char* inkColours, const char* gradient, const char* paper,
                              std::shared_ptr<const Bitmap> picture)
{
    ConversionRequest request;
    request.colours = coloursNamed(inkColours, gradient, paper, picture != nullptr);
    request.text = text;
    request.ink = ink;
    request.blank = blank;
    for (const auto& [fill, option] : {std::pair{&request.ink, "--fg"}, std::pair{&request.blank, "--bg"}})
        if (const std::string problem = fillStringProblem(*fill, option); !problem.empty())
            throw Error(Error::Kind::Usage, problem);
    nameFaces(request, fontFiles);
    if (sizeChoice < 0 || sizeChoice >= int(kSizeTable.size()))
        throw Error(Error::Kind::Usage, "There is no size " + std::to_string(sizeChoice));
    request.sizeChoice = sizeChoice;
    request.splitLines = true;
    request.horizontal = horizontal != 0;
    request.width = widthOf(width);
    const std::optional<ArtFormat> named = artFormatNamed(format);
    if (!named)
        throw Error(Error::Kind::Usage, "There is no format " + std::string(format));
    request.format = *named;
    request.lineEnding = lineEnding;
    request.pictureBitmap = std::move(picture);
    return request;
}

}  // namespace charart::web
