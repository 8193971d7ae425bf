#include "charart/request.h"

#include <memory>
#include <utility>

namespace charart {

namespace {

// The text moves into the plan, which keeps it for the whole run: a long
// text is held once.
ArtPlan planFor(FontLibrary& fonts, ConversionRequest& request)
{
    ConversionInputs inputs;
    inputs.text = std::move(request.text);
    request.text.clear();
    inputs.foreground = request.ink;
    inputs.background = request.blank;
    inputs.fontChoice = request.fontChoice;
    inputs.sizeChoice = request.sizeChoice;
    DrawingOptions drawing;
    drawing.ppi = request.ppi;
    drawing.ink = request.drawingColour;
    drawing.faceName = request.faceName;
    drawing.fontFile = request.fontFile;
    drawing.grid.splitLines = request.splitLines;
    drawing.grid.horizontal = request.horizontal;
    drawing.grid.width = request.width;
    drawing.grid.pieceColumns = pieceColumns(request.format, request.ink, request.blank);
    drawing.picture.path = request.picture;
    drawing.picture.threshold = request.threshold;
    drawing.picture.fit = request.fit;
    drawing.picture.tone = request.tone;
    drawing.picture.invert = request.invert;
    drawing.picture.levels = 2 + int(request.tones.size());
    drawing.picture.colours = request.format != ArtFormat::Text && request.colours && request.colours->ink.fromPicture;
    drawing.glyphColours = request.format != ArtFormat::Text && request.colours && request.colours->ink.fromGlyphs;
    return ArtPlan(fonts, std::move(inputs), std::move(drawing));
}

}  // namespace

Conversion::Conversion(FontLibrary& fonts, ConversionRequest request)
    : request_(std::move(request)), plan_(planFor(fonts, request_))
{
}

ArtStyle Conversion::style() const
{
    ArtStyle style;
    style.ink = request_.ink;
    style.blank = request_.blank;
    style.tones = request_.tones;
    style.lineEnding = request_.lineEnding;
    style.encoding = request_.encoding;
    style.title = titleSource(plan_.inputs().text);
    style.size = plan_.artSize();
    style.scale = request_.scale;
    // Text stays plain.
    if (request_.format != ArtFormat::Text)
        style.colours = request_.colours;
    style.trueColour = request_.trueColour;
    return style;
}

void Conversion::write(ByteSink& out, const KeepDrawing& keep) const
{
    const std::unique_ptr<ArtWriter> writer = makeArtWriter(request_.format, style(), out);
    convert(plan_, *writer, keep);
    writer->finish();
}

void Conversion::rows(RowSink& sink, const KeepDrawing& keep) const
{
    convert(plan_, sink, keep);
}

}  // namespace charart
