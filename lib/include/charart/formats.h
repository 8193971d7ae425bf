#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charart/byte_sink.h"
#include "charart/colours.h"
#include "charart/rows.h"

namespace charart {

// The forms the rows can be written in.
enum class ArtFormat {
    Text,  // the rows as they are, in the chosen character set
    Ansi,  // two spaces a pixel, ink in reverse video: lines up in any terminal
    Html,  // a UTF-8 page with the rows in one <pre>
    Svg,   // one black rect per run of ink pixels
};

// Every format, by the name options give it, in the order to list them.
struct FormatEntry {
    std::string_view name;
    ArtFormat format;
    std::string_view meaning;
};
inline constexpr std::array<FormatEntry, 4> kFormatTable{{
    {"text", ArtFormat::Text, "rows of the fill strings"},
    {"ansi", ArtFormat::Ansi, "reverse-video spaces for terminals"},
    {"html", ArtFormat::Html, "a web page"},
    {"svg", ArtFormat::Svg, "a vector picture"},
}};

std::optional<ArtFormat> artFormatNamed(std::string_view name);

// Display columns a text takes in the current locale: the sum of its
// characters' wcwidth(), a character the locale cannot show counting one.
long long displayColumns(std::string_view text);
// The same, or -1 when the locale cannot tell for one of its characters
// (the C locale, for one).
long long knownDisplayColumns(std::string_view text);

// Columns a text takes where chats show art, in a CJK font: an ASCII
// character or a halfwidth form (U+FF61 to U+FFEE) one, a combining mark,
// variation selector or invisible format character (see
// isInvisibleFormat) none, and any other
// character two, as CJK fonts draw ■, U+3000 and ideographs alike.
long long chatColumns(std::string_view text);

// Why `fill` cannot be a fill string, in a sentence naming `option`: it
// holds a control character (C0, C1 or DEL), which a terminal or a chat
// would take as a command, not as a character. Empty when it can. Every
// front end checks its fill strings with this.
std::string fillStringProblem(std::string_view fill, std::string_view option);

// Why the strings of a tone ramp, darkest first, cannot make art (fewer
// than two, more than kMostToneLevels, or not all as wide by
// chatColumns()), in a sentence for `option`; empty when they can.
std::string rampProblem(std::span<const std::string> ramp, std::string_view option);

// Display columns one piece takes in `format`, for a width budget: two
// spaces in ansi, the wider fill string otherwise.
long long pieceColumns(ArtFormat format, std::string_view ink, std::string_view blank);

// The start of `text` a page's or picture's title shows (its first 80
// characters), so that a long text is not copied whole only to be cut.
std::string_view titleSource(std::string_view text);

struct ArtStyle {
    std::string ink;                // the fill strings, UTF-8
    std::string blank;
    // The strings of the tone levels between ink and blank, darkest first
    // (see PieceText); the text and html formats only.
    std::vector<std::string> tones;
    std::string lineEnding = "\n";
    std::string encoding = "UTF-8"; // of text output; the others are UTF-8 or ASCII
    std::string title;              // the page's title, UTF-8
    ArtSize size;                   // the SVG picture's size, in pieces and rows
    int scale = 1;                  // units an SVG piece takes each way
    // Colours for ansi, html and svg; unset, ansi is reverse video and html
    // and svg black on white. Text stays plain either way.
    std::optional<ArtColours> colours;
    bool trueColour = true;         // ansi: 24-bit colour, else the 256-colour palette
    // Text written as a chat message, which the chat trims of white space
    // at both ends before showing it: no all-blank row at the top or the
    // bottom, each row ending at its last ink piece unless trailing blanks
    // are kept, and a word joiner (U+2060, no white space, no width)
    // before a first row that starts with white space and after a last row
    // that ends with it. Other formats are not pasted into chats.
    bool chatForm = false;
    bool keepTrailingBlanks = false;
    // The rows are braille characters (see MaskRow): `size` counts them,
    // ink and blank are ⣿ and U+2800, and svg draws each dot.
    bool dots = false;
};

// The characters chats trim from a message's ends: JavaScript's trim(),
// Python's str.strip() and Java's String.strip() together.
bool trimmedByChats(char32_t c);

// The guard the chat form sets against that trimming.
inline constexpr std::string_view kChatGuard = "\u2060";

// The fill strings of braille art, for the checks made on fill strings:
// all eight dots, and none.
inline constexpr std::string_view kBrailleInk = "\u28FF";
inline constexpr std::string_view kBrailleBlank = "\u2800";

// Receives the rows and writes them to a byte sink in one format. Nothing is
// written before the first row or finish().
class ArtWriter : public RowSink {
public:
    // Writes what follows the last row.
    virtual void finish() = 0;
};

// Throws Error before writing anything when the output cannot
// hold the fill strings (text in a character set without them).
std::unique_ptr<ArtWriter> makeArtWriter(ArtFormat format, const ArtStyle& style, ByteSink& out);

}  // namespace charart
