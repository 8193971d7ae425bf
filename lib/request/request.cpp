#include "charart/request.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "art/braille_rows.h"
#include "charart/chat_width.h"
#include "charart/error.h"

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
    if (request.dots) {
        // A braille character takes a column and holds two pieces across.
        drawing.grid.pieceColumns = 1;
        drawing.grid.width = 2 * (request.pieces > 0 ? request.pieces : request.width);
    }
    drawing.picture.path = request.picture;
    drawing.picture.bitmap = request.pictureBitmap;
    drawing.picture.threshold = request.threshold;
    drawing.picture.fit = request.fit;
    drawing.picture.tone = request.tone;
    drawing.picture.invert = request.invert;
    drawing.picture.adjustment = request.adjustment;
    drawing.picture.levels = 2 + int(request.tones.size());
    drawing.picture.colours = request.format != ArtFormat::Text && request.colours && request.colours->ink.fromPicture;
    if (drawing.picture.colours && request.colours->paper)
        drawing.picture.paper = *request.colours->paper;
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

// Rows of braille characters for `out`, or the rows as they are.
class DotsOrNot {
public:
    DotsOrNot(RowSink& out, bool dots) : out_(out)
    {
        if (dots)
            braille_.emplace(out);
    }
    RowSink& sink() { return braille_ ? static_cast<RowSink&>(*braille_) : out_; }
    void finish()
    {
        if (braille_)
            braille_->finish();
    }

private:
    RowSink& out_;
    std::optional<BrailleRows> braille_;
};

}  // namespace

std::string requestProblem(const ConversionRequest& request)
{
    if (request.dots && !request.tones.empty())
        return "--dots does not go with --ramp: its characters are its own";
    return toneAdjustmentProblem(request.adjustment);
}

void fitToChat(ConversionRequest& request, long long pieces, bool sizeChosen)
{
    request.horizontal = true;
    request.pieces = pieces;
    if (!sizeChosen)
        request.cellPixels = chatCell(pieces);
}

namespace {

ConversionRequest checked(ConversionRequest request)
{
    if (const std::string problem = requestProblem(request); !problem.empty())
        throw Error(Error::Kind::Usage, problem);
    return request;
}

}  // namespace

Conversion::Conversion(FontLibrary& fonts, ConversionRequest request)
    : request_(checked(std::move(request))), plan_(planFor(fonts, request_))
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
    if (request_.dots) {
        style.dots = true;
        style.ink = kBrailleInk;
        style.blank = kBrailleBlank;
        style.tones.clear();
        style.size = {(style.size.rows + 3) / 4, (style.size.pieces + 1) / 2};
    }
    return style;
}

void Conversion::write(ByteSink& out, const KeepDrawing& keep, const ArtCopy* copy) const
{
    const std::unique_ptr<ArtWriter> writer = makeArtWriter(request_.format, style(), out);
    if (!copy) {
        DotsOrNot rows(*writer, request_.dots);
        convert(plan_, rows.sink(), keep);
        rows.finish();
        writer->finish();
        return;
    }
    const std::unique_ptr<ArtWriter> copyWriter = makeArtWriter(copy->format, copy->style, copy->out);
    BothSinks both(*writer, *copyWriter);
    DotsOrNot rows(both, request_.dots);
    convert(plan_, rows.sink(), keep);
    rows.finish();
    writer->finish();
    copyWriter->finish();
}

void Conversion::rows(RowSink& sink, const KeepDrawing& keep) const
{
    DotsOrNot rows(sink, request_.dots);
    convert(plan_, rows.sink(), keep);
    rows.finish();
}

}  // namespace charart
