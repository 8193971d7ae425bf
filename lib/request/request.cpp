#include "charart/request.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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


ArtStyle styleFor(const ConversionRequest& request, const ArtPlan& plan);

// "x's cap of 280 weighted characters", "the --limit of 300 characters".
std::string capPhrase(const ChatMessage& chat)
{
    const std::string figure = std::to_string(chat.cap) + " " + std::string(countUnit(chat.counting));
    return chat.capSetBy == "--limit" ? "the --limit of " + figure : chat.capSetBy + "'s cap of " + figure;
}

// Counts a chat message as its writer makes it: whole rows at a time, so
// no character is split between two writes.
class MessageCounter final : public ByteSink {
public:
    explicit MessageCounter(MessageCount counting) : counting_(counting) {}
    void write(std::string_view bytes) override
    {
        length_ += messageLength(bytes, counting_);
        written_ = written_ || !bytes.empty();
    }
    // The last row's line ending is no part of the message: a chat
    // trims it.
    long long length(std::string_view lineEnding) const
    {
        return written_ ? length_ - messageLength(lineEnding, counting_) : 0;
    }

private:
    MessageCount counting_;
    long long length_ = 0;
    bool written_ = false;
};

long long messageLengthOf(const ConversionRequest& request, const ArtPlan& plan)
{
    ArtStyle style = styleFor(request, plan);
    style.encoding = "UTF-8";
    MessageCounter counter(request.chat->counting);
    // The message is the text, whatever format the art is also written in.
    const std::unique_ptr<ArtWriter> writer = makeArtWriter(ArtFormat::Text, style, counter);
    DotsOrNot rows(*writer, request.dots);
    convert(plan, rows.sink());
    rows.finish();
    writer->finish();
    return counter.length(style.lineEnding);
}

// The plan in the largest cell whose message the chat takes, from the
// chat's own cell down to the smallest; the cell chosen with -s alone.
// The request then holds that cell. The length is measured, not foreseen:
// trimmed rows and wrapped bands make it no simple function of the cell.
ArtPlan planWithinCap(FontLibrary& fonts, ConversionRequest& request)
{
    const ChatMessage& chat = *request.chat;
    std::vector<int> cells{request.cellPixels};
    if (!chat.cellChosen)
        for (int cell = request.cellPixels - 1; cell >= kSmallestChatCell; --cell)
            cells.push_back(cell);
    const std::string text = request.text;
    long long shortest = std::numeric_limits<long long>::max();
    int shortestCell = cells.front();
    for (const int cell : cells) {
        ConversionRequest trial = request;
        trial.text = text;
        trial.cellPixels = cell;
        ArtPlan plan = planFor(fonts, trial);
        const long long length = messageLengthOf(trial, plan);
        if (length <= chat.cap) {
            request = std::move(trial);
            return plan;
        }
        if (length < shortest) {
            shortest = length;
            shortestCell = cell;
        }
    }
    const std::string cell = shortestCell > 0 ? "in " + std::to_string(shortestCell) + "-pixel cells"
                                              : "in the size chosen";
    throw Error(Error::Kind::Output,
                "the art does not fit " + capPhrase(chat) + ": at its shortest, " + cell + ", it is " +
                    std::to_string(shortest) + " " + std::string(countUnit(chat.counting)) + "; try a shorter text" +
                    (chat.cellChosen ? " or a smaller -s" : std::string()));
}

ArtPlan cappedPlanFor(FontLibrary& fonts, ConversionRequest& request)
{
    if (request.chat && request.chat->cap > 0)
        return planWithinCap(fonts, request);
    return planFor(fonts, request);
}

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

void fitToChat(ConversionRequest& request, const ChatSettings& chat, bool sizeChosen)
{
    fitToChat(request, chat.choice.pieces, sizeChosen);
    ChatMessage message;
    message.keepTrailingBlanks = chat.keepTrailingBlanks;
    message.cellChosen = sizeChosen;
    if (const ChatAppEntry* app = chat.choice.app) {
        message.cap = app->cap;
        message.counting = app->counting;
        message.capSetBy = std::string(app->name);
    }
    if (chat.limit > 0 && (message.cap == 0 || chat.limit < message.cap)) {
        message.cap = chat.limit;
        message.capSetBy = "--limit";
    }
    request.chat = std::move(message);
}

std::string messageReport(std::string_view message, std::string_view lineEnding,
                          const std::optional<ChatMessage>& chat)
{
    if (!lineEnding.empty() && message.ends_with(lineEnding))
        message.remove_suffix(lineEnding.size());
    const MessageCount counting = chat ? chat->counting : MessageCount::CodePoints;
    const long long length = messageLength(message, counting);
    std::string report = std::to_string(length) + " " + std::string(countUnit(counting));
    if (chat && chat->cap > 0)
        report += std::string(length <= chat->cap ? ", within " : ", over ") + capPhrase(*chat);
    return report;
}

namespace {

ConversionRequest checked(ConversionRequest request)
{
    if (const std::string problem = requestProblem(request); !problem.empty())
        throw Error(Error::Kind::Usage, problem);
    return request;
}

}  // namespace

std::string chatWidthWarning(const Conversion& conversion)
{
    const long long chat = conversion.request().pieces;
    // Counted as written: braille art holds two pieces a character.
    const long long pieces = conversion.style().size.pieces;
    if (chat <= 0 || pieces <= chat)
        return {};
    return "the rows are " + std::to_string(pieces) + (conversion.request().dots ? " characters" : " pieces") + " wide, wider than the chat's " + std::to_string(chat) +
           ", so the chat will break them; choose a smaller size, or leave the size to the chat";
}

Conversion::Conversion(FontLibrary& fonts, ConversionRequest request)
    : request_(checked(std::move(request))), plan_(cappedPlanFor(fonts, request_))
{
}

ArtStyle Conversion::style() const
{
    return styleFor(request_, plan_);
}

namespace {

ArtStyle styleFor(const ConversionRequest& request_, const ArtPlan& plan_)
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
    style.chatForm = request_.chat.has_value();
    style.keepTrailingBlanks = request_.chat && request_.chat->keepTrailingBlanks;
    if (request_.dots) {
        style.dots = true;
        style.ink = kBrailleInk;
        style.blank = kBrailleBlank;
        style.tones.clear();
        style.size = {(style.size.rows + 3) / 4, (style.size.pieces + 1) / 2};
    }
    return style;
}

}  // namespace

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
