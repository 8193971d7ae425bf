#pragma once

// One conversion as every front end asks for it: the command line, the
// window and the page each fill a ConversionRequest from their own inputs
// and hand it to a Conversion, which resolves the plan and the style and
// chooses how the art is drawn.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charart/art.h"
#include "charart/byte_sink.h"
#include "charart/chat_width.h"
#include "charart/colours.h"
#include "charart/font_library.h"
#include "charart/formats.h"
#include "charart/settings.h"

namespace charart {

// Art sent as a chat message: written in the chat form (see
// ArtStyle::chatForm), and, with a cap, in the largest cell whose message
// the chat takes.
struct ChatMessage {
    // The most a message may hold, counted as `counting` says; 0 for no cap.
    long long cap = 0;
    MessageCount counting = MessageCount::CodePoints;
    // Who sets the cap, for messages: an app's name, or "--limit".
    std::string capSetBy;
    bool keepTrailingBlanks = false;
    // The cell was chosen (-s): it is kept, and a message over the cap fails.
    bool cellChosen = false;

    bool operator==(const ChatMessage&) const = default;
};

struct ConversionRequest {
    // The text and the fill strings, UTF-8.
    std::string text = "墨韵书坊";
    std::string ink = "■";
    std::string blank = "\u3000";
    // Tone levels between the ink and the blank, darkest first (--ramp).
    std::vector<std::string> tones;

    // The face: a row of kFontTable, unless a face name replaces it, or a
    // font file replaces both. The size: a row of kSizeTable.
    int fontChoice = 5;
    std::string faceName;
    std::optional<FontFile> fontFile;
    // Faces that draw what the font file's face lacks, in this order (see
    // DrawingOptions::fallbackFiles).
    std::vector<FontFile> fallbackFiles;
    int sizeChoice = 0;
    int ppi = kDefaultPpi;  // for the character height only
    // A cell this many pixels square in place of the size choice's (see
    // DrawingOptions); 0 for the size choice.
    int cellPixels = 0;

    // The layout (see GridOptions); a width in display columns, 0 for none.
    bool horizontal = false;
    bool splitLines = false;
    long long width = 0;
    // A width in pieces instead, whatever columns the fill strings take:
    // a chat's line, which holds so many full-width characters; 0 for none.
    // With `dots`, both count braille characters, at their own width.
    long long pieces = 0;
    // Braille art: each character two pieces across and four down, as its
    // dots (see BrailleRows), in place of the fill strings; a width holds
    // two pieces a column, and a braille character takes one.
    bool dots = false;

    // The picture the art is drawn on (a path; empty for none), and what
    // is done to it (see ArtPicture).
    std::string picture;
    // Or a picture already decoded (see ArtPicture::bitmap).
    std::shared_ptr<const Bitmap> pictureBitmap;
    bool fit = false;
    std::optional<int> threshold;
    std::optional<ToneMethod> tone;
    bool invert = false;
    // Levels, brightness, contrast and gamma (see ToneAdjustment).
    ToneAdjustment adjustment{};

    // The colour the text is drawn in on the picture, and the colours of
    // the art where its format shows them (text never does).
    Colour drawingColour = kBlack;
    std::optional<ArtColours> colours;

    // How the rows are written (see ArtStyle).
    ArtFormat format = ArtFormat::Text;
    std::string lineEnding = "\n";
    std::string encoding = "UTF-8";
    int scale = 1;
    bool trueColour = true;

    // Set for art that is sent as a chat message (see ChatMessage).
    std::optional<ChatMessage> chat;

    bool operator==(const ConversionRequest&) const = default;
};

// Makes `request` art that fits a chat whose lines hold `pieces` full-width
// characters (see chatWidthOf()): each line a band of cells, left to
// right, wrapped at that many pieces, in the cell chatCell() gives unless
// the size was chosen. Throws a usage Error for a chat too narrow.
void fitToChat(ConversionRequest& request, long long pieces, bool sizeChosen);

// A chat as the command line asks for it: --chat, --limit and
// --keep-trailing.
struct ChatSettings {
    ChatChoice choice;
    // A cap of the user's (--limit), counted as the app counts, or in
    // characters without one; 0 for none.
    long long limit = 0;
    bool keepTrailingBlanks = false;
};

// Fits `request` to the chat as above, and makes it a chat message:
// written in the chat form, capped by the app's cap and the limit, the
// smaller.
void fitToChat(ConversionRequest& request, const ChatSettings& chat, bool sizeChosen);

// A message's length as its chat counts it, and whether it fits: "479
// characters, within discord's cap of 2000 characters". `message` is the art as sent, UTF-8;
// the line ending after its last row is no part of it.
std::string messageReport(std::string_view message, std::string_view lineEnding,
                          const std::optional<ChatMessage>& chat);

// A warning for art made for a chat (see fitToChat) whose rows are wider
// than the chat, as a size chosen by hand makes them when one character
// takes more pieces than a line of the chat holds. Empty when the rows
// fit, or the art is not for a chat.
class Conversion;
std::string chatWidthWarning(const Conversion& conversion);

// The same rows in another form, written alongside the art: the command
// line's --copy, which puts what a pipe would get on the clipboard.
struct ArtCopy {
    ArtFormat format;
    ArtStyle style;
    ByteSink& out;
};

// Why `request` cannot be made art, in a sentence naming its options;
// empty when it can. A Conversion throws a usage Error for it.
std::string requestProblem(const ConversionRequest& request);

// A request resolved: its plan, made once (a --fit picture is read here),
// and the style its writer takes.
class Conversion {
public:
    Conversion(FontLibrary& fonts, ConversionRequest request);

    // The request as given, but for its text, which the plan holds
    // (plan().inputs().text).
    const ConversionRequest& request() const { return request_; }
    const ArtPlan& plan() const { return plan_; }
    ArtStyle style() const;

    // Writes the art to `out` in the request's format. The writer is made,
    // and the fill strings checked against the output, before the picture
    // is read; see convert() for the rest. A copy, when given, is written
    // from the same rows and finished with the art.
    void write(ByteSink& out, const KeepDrawing& keep = {}, const ArtCopy* copy = nullptr) const;
    // The rows alone, to a sink of the caller's.
    void rows(RowSink& sink, const KeepDrawing& keep = {}) const;

private:
    ConversionRequest request_;
    ArtPlan plan_;
};

}  // namespace charart
