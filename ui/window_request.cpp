#include "window_request.h"

#include <string>
#include <utility>

#include "charart/error.h"
#include "charart/formats.h"

namespace charart::ui {

ConversionRequest windowRequest(const WindowInputs& inputs)
{
    ConversionRequest request;
    request.text = inputs.text;
    request.ink = inputs.ink;
    request.blank = inputs.blank;
    // Named as the window labels them.
    for (const auto& [fill, label] : {std::pair{&request.ink, "前景字符"}, std::pair{&request.blank, "背景字符"}})
        if (const std::string problem = fillStringProblem(*fill, label); !problem.empty())
            throw Error(Error::Kind::Usage, problem);
    request.fontChoice = inputs.fontChoice;
    request.sizeChoice = inputs.sizeChoice;
    request.ppi = inputs.ppi;
    request.drawingColour = inputs.textColour;
    request.picture = inputs.picture;
    request.format = ArtFormat::Text;
    request.encoding = "UTF-8";
    request.lineEnding = "\r\n";
    return request;
}

}  // namespace charart::ui
