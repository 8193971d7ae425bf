#include "charart/request.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "charart/chat_width.h"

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
    drawing.cellPixels = request.cellPixels;
    drawing.ink = request.drawingColour;
    drawing.faceName = request.faceName;
    drawing.fontFile = request.fontFile;
    drawing.fallbackFiles = request.fallbackFiles;
    drawing.grid.splitLines = request.splitLines;
    drawing.grid.horizontal = request.horizontal;
    drawing.grid.width = request.width;
    drawing.grid.pieceColumns = pieceColumns(request.format, request.ink, request.blank);
    if (request.pieces > 0)
        drawing.grid.width = request.pieces * std::max(1LL, drawing.grid.pieceColumns);
    drawing.picture.path = request.picture;
    drawing.picture.bitmap = request.pictureBitmap;
    drawing.picture.threshold = request.threshold;
    drawing.picture.fit = request.fit;
    drawing.picture.tone = request.tone;
    drawing.picture.invert = request.invert;
    drawing.picture.levels = 2 + int(request.tones.size());
    drawing.picture.colours = request.format != ArtFormat::Text && request.colours && request.colours->ink.fromPicture;
    drawing.glyphColours = request.format != ArtFormat::Text && request.colours && request.colours->ink.fromGlyphs;
    return ArtPlan(fonts, std::move(inputs), std::move(drawing));
}

// Each row to the art's writer and to the copy's.
class BothSinks final : public RowSink {
public:
    BothSinks(RowSink& first, RowSink& second) : first_(first), second_(second) {}
    void row(const MaskRow& row) override
    {
        first_.row(row);
        second_.row(row);
    }

private:
    RowSink& first_;
    RowSink& second_;
};

}  // namespace

void fitToChat(ConversionRequest& request, long long pieces, bool sizeChosen)
{
    request.horizontal = true;
    request.pieces = pieces;
    if (!sizeChosen)
        request.cellPixels = chatCell(pieces);
}

std::string chatWidthWarning(const Conversion& conversion)
{
    const long long chat = conversion.request().pieces;
    const long long pieces = conversion.plan().artSize().pieces;
    if (chat <= 0 || pieces <= chat)
        return {};
    return "the rows are " + std::to_string(pieces) + " pieces wide, wider than the chat's " + std::to_string(chat) +
           ", so the chat will break them; choose a smaller size, or leave the size to the chat";
}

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

void Conversion::write(ByteSink& out, const KeepDrawing& keep, const ArtCopy* copy) const
{
    const std::unique_ptr<ArtWriter> writer = makeArtWriter(request_.format, style(), out);
    if (!copy) {
        convert(plan_, *writer, keep);
        writer->finish();
        return;
    }
    const std::unique_ptr<ArtWriter> copyWriter = makeArtWriter(copy->format, copy->style, copy->out);
    BothSinks both(*writer, *copyWriter);
    convert(plan_, both, keep);
    writer->finish();
    copyWriter->finish();
}

void Conversion::rows(RowSink& sink, const KeepDrawing& keep) const
{
    convert(plan_, sink, keep);
}

}  // namespace charart
