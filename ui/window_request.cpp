#include "window_request.h"

namespace charart::ui {

ConversionRequest windowRequest(const WindowInputs& inputs)
{
    ConversionRequest request;
    request.text = inputs.text;
    request.ink = inputs.ink;
    request.blank = inputs.blank;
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
