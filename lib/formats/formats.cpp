#include "charart/formats.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <stdexcept>
#include <vector>

#include "charart/error.h"
#include "text/clusters.h"
#include "text/units.h"
#include "charart/art.h"
#include "charart/text_encoding.h"
#include "formats/xml_text.h"
#include "text/xml_escape.h"

namespace charart {

namespace {

// Calls `run(start, length, ink)` for each run of equal pieces in a row.
template <typename Run>
void forEachRun(const MaskRow& mask, Run run)
{
    const long long pieces = mask.pieces();
    for (long long start = 0; start < pieces;) {
        const bool ink = mask.ink(start);
        long long end = start + 1;
        while (end < pieces && mask.ink(end) == ink)
            ++end;
        run(start, end - start, ink);
        start = end;
    }
}

// Calls `run(start, length, ink, colour)` for each run of pieces alike in
// ink and in colour; a blank run's colour is 0.
template <typename Run>
void forEachColourRun(const MaskRow& mask, long long y, const InkPainter& painter, Run run)
{
    const long long pieces = mask.pieces();
    for (long long start = 0; start < pieces;) {
        const bool ink = mask.ink(start);
        const Colour colour = ink ? painter.at(start, y, mask) : 0;
        long long end = start + 1;
        while (end < pieces && mask.ink(end) == ink && (!ink || painter.at(end, y, mask) == colour))
            ++end;
        run(start, end - start, ink, colour);
        start = end;
    }
}

// The braille characters of `length` pieces of a row from `start`.
void appendBraille(std::string& line, const MaskRow& mask, long long start, long long length)
{
    char character[3];
    for (long long x = start; x < start + length; ++x) {
        brailleText(mask.dots(x), character);
        line.append(character, 3);
    }
}

// A row as its fill strings and then the line ending, in a buffer that
// only ever grows, so a long art costs no allocation a row.
class FilledLine {
public:
    FilledLine(std::string_view ink, std::string_view blank, std::span<const std::string> tones, std::string ending)
        : pieces_(ink, blank, tones), ending_(std::move(ending))
    {
    }
    std::string_view operator()(const MaskRow& mask)
    {
        const std::size_t room = pieces_.room(mask.pieces()) + ending_.size();
        if (buffer_.size() < room)
            buffer_.resize(room);
        char* end = pieces_.write(mask, buffer_.data());
        end = std::copy(ending_.begin(), ending_.end(), end);
        return {buffer_.data(), std::size_t(end - buffer_.data())};
    }

private:
    PieceText pieces_;
    std::string ending_;
    std::vector<char> buffer_;
};

// The stream that encodes text for a character set other than UTF-8, or
// none for UTF-8. Every string the rows may hold is checked here, so one
// the output cannot hold stops the run before the first row instead of at
// the first row that uses it.
std::unique_ptr<EncodedStream> textStream(const ArtStyle& style, std::string_view guard = {})
{
    const TextEncoding encoding(style.encoding);
    if (encoding.isUtf8())
        return nullptr;
    std::vector<std::pair<const char*, std::string>> fills{{"ink string", style.ink}, {"blank string", style.blank}};
    for (const std::string& tone : style.tones)
        fills.emplace_back("tone string", tone);
    for (const auto& [what, fill] : fills) {
        try {
            encoding.fromUtf8(fill);
        } catch (const Error&) {
            throw Error(Error::Kind::Output, "the " + std::string(what) + " \"" + fill + "\" cannot be written in " +
                                                 style.encoding + "; choose another string or --encoding");
        }
    }
    if (!guard.empty()) {
        try {
            encoding.fromUtf8(guard);
        } catch (const Error&) {
            throw Error(Error::Kind::Output, "a chat message needs a word joiner (U+2060), which cannot be written "
                                             "in " + style.encoding + "; choose another --encoding");
        }
    }
    return std::make_unique<EncodedStream>(style.encoding);
}

class TextWriter : public ArtWriter {
public:
    TextWriter(const ArtStyle& style, ByteSink& out)
        : out_(out), line_(style.ink, style.blank, style.tones, style.lineEnding), stream_(textStream(style))
    {
    }
    void row(const MaskRow& mask) override
    {
        const std::string_view line = line_(mask);
        out_.write(stream_ ? stream_->add(line) : line);
    }
    void finish() override
    {
        if (stream_)
            out_.write(stream_->finish());
    }

private:
    ByteSink& out_;
    FilledLine line_;
    std::unique_ptr<EncodedStream> stream_;
};

bool startsWithTrimmed(std::string_view text)
{
    std::size_t pos = 0;
    return !text.empty() && trimmedByChats(nextCodePoint(text, pos));
}

bool endsWithTrimmed(std::string_view text)
{
    // The last character starts at the last byte that is no UTF-8
    // continuation byte.
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return false;
    --start;
    return trimmedByChats(nextCodePoint(text, start));
}

// Whether a fill string may put white space at either end of a row.
bool mayBeTrimmed(std::string_view fill)
{
    return startsWithTrimmed(fill) || endsWithTrimmed(fill);
}

// The text format as a chat message (see ArtStyle::chatForm). All-blank
// rows are held until an inked row follows, so those at the bottom are
// never written, and each row until the next, so the last one can take
// its guard.
class ChatTextWriter : public ArtWriter {
public:
    ChatTextWriter(const ArtStyle& style, ByteSink& out)
        : out_(out), pieces_(style.ink, style.blank, style.tones), blank_(style.blank), ending_(style.lineEnding),
          keepTrailing_(style.keepTrailingBlanks)
    {
        bool guarded = mayBeTrimmed(style.ink) || mayBeTrimmed(style.blank);
        for (const std::string& tone : style.tones)
            guarded = guarded || mayBeTrimmed(tone);
        stream_ = textStream(style, guarded ? kChatGuard : std::string_view());
    }
    void row(const MaskRow& mask) override
    {
        long long last = mask.pieces() - 1;
        while (last >= 0 && !mask.ink(last))
            --last;
        if (last < 0) {
            if (started_) {
                ++blankRows_;
                blankPieces_ = mask.pieces();
            }
            return;
        }
        if (started_) {
            emit(held_);
            for (; blankRows_ > 0; --blankRows_) {
                std::string blank;
                if (keepTrailing_)
                    for (long long k = 0; k < blankPieces_; ++k)
                        blank += blank_;
                emit(blank);
            }
        }
        const long long pieces = keepTrailing_ ? mask.pieces() : last + 1;
        const std::size_t room = pieces_.room(pieces);
        if (buffer_.size() < room)
            buffer_.resize(room);
        const char* end = pieces_.write(mask, buffer_.data(), pieces);
        held_.assign(static_cast<const char*>(buffer_.data()), end);
        if (!started_ && startsWithTrimmed(held_))
            held_.insert(0, kChatGuard);
        started_ = true;
    }
    void finish() override
    {
        if (started_) {
            if (endsWithTrimmed(held_))
                held_ += kChatGuard;
            emit(held_);
        }
        if (stream_)
            out_.write(stream_->finish());
    }

private:
    void emit(std::string line)
    {
        line += ending_;
        out_.write(stream_ ? stream_->add(line) : std::string_view(line));
    }

    ByteSink& out_;
    PieceText pieces_;
    std::string blank_;
    std::string ending_;
    bool keepTrailing_;
    std::unique_ptr<EncodedStream> stream_;
    std::vector<char> buffer_;
    std::string held_;
    bool started_ = false;
    long long blankRows_ = 0;
    long long blankPieces_ = 0;
};

class AnsiWriter : public ArtWriter {
public:
    AnsiWriter(const ArtStyle& style, ByteSink& out) : out_(out), ending_(style.lineEnding) {}
    void row(const MaskRow& mask) override
    {
        line_.clear();
        if (mask.braille()) {
            // Dots are the characters' own: no reverse video.
            appendBraille(line_, mask, 0, mask.pieces());
            line_ += ending_;
            out_.write(line_);
            return;
        }
        forEachRun(mask, [this](long long, long long length, bool ink) {
            if (ink)
                line_ += "\x1b[7m";
            line_.append(2 * std::size_t(length), ' ');
            if (ink)
                line_ += "\x1b[27m";
        });
        line_ += "\x1b[0m";
        line_ += ending_;
        out_.write(line_);
    }
    void finish() override {}

private:
    ByteSink& out_;
    std::string ending_;
    std::string line_;
};

// Two spaces a piece on a background of its colour: the ink's, the
// paper's, or the terminal's own where no paper was chosen.
class ColourAnsiWriter : public ArtWriter {
public:
    ColourAnsiWriter(const ArtStyle& style, ByteSink& out)
        : out_(out), ending_(style.lineEnding), painter_(style.colours->ink, style.size),
          trueColour_(style.trueColour)
    {
        paper_ = style.colours->paper ? background(*style.colours->paper) : "\x1b[49m";
    }
    void row(const MaskRow& mask) override
    {
        line_.clear();
        std::string current;
        if (mask.braille()) {
            // Each character's dots in its colour, on the paper.
            line_ += paper_;
            std::string current;
            forEachColourRun(mask, y_++, painter_, [&](long long start, long long length, bool ink, Colour colour) {
                if (ink) {
                    std::string wanted = foreground(colour);
                    if (wanted != current) {
                        line_ += wanted;
                        current = std::move(wanted);
                    }
                }
                appendBraille(line_, mask, start, length);
            });
            line_ += "\x1b[0m";
            line_ += ending_;
            out_.write(line_);
            return;
        }
        forEachColourRun(mask, y_++, painter_, [&](long long, long long length, bool ink, Colour colour) {
            std::string wanted = ink ? background(colour) : paper_;
            if (wanted != current) {
                line_ += wanted;
                current = std::move(wanted);
            }
            line_.append(2 * std::size_t(length), ' ');
        });
        line_ += "\x1b[0m";
        line_ += ending_;
        out_.write(line_);
    }
    void finish() override {}

private:
    std::string background(Colour colour) const { return select(48, colour); }
    std::string foreground(Colour colour) const { return select(38, colour); }
    std::string select(int which, Colour colour) const
    {
        const std::string start = "\x1b[" + std::to_string(which);
        if (!trueColour_)
            return start + ";5;" + std::to_string(nearestPaletteIndex(colour)) + "m";
        return start + ";2;" + std::to_string(redOf(colour)) + ";" + std::to_string(greenOf(colour)) + ";" +
               std::to_string(blueOf(colour)) + "m";
    }

    ByteSink& out_;
    std::string ending_;
    InkPainter painter_;
    bool trueColour_;
    std::string paper_;
    std::string line_;
    long long y_ = 0;
};

// A document around the rows: its head goes out with the first row, or at
// the end of an art without rows, and its tail after the last row.
class DocumentWriter : public ArtWriter {
public:
    void finish() override
    {
        begin();
        out_.write(tail_);
    }

protected:
    DocumentWriter(const ArtStyle& style, ByteSink& out) : out_(out), ending_(style.lineEnding) {}
    void begin()
    {
        out_.write(head_);
        head_.clear();
    }

    ByteSink& out_;
    std::string ending_;
    std::string head_;
    std::string tail_;
    std::string line_;
};

class HtmlWriter : public DocumentWriter {
public:
    HtmlWriter(const ArtStyle& style, ByteSink& out)
        : DocumentWriter(style, out), ink_(escapedForXml(style.ink)), blank_(escapedForXml(style.blank)),
          tones_(escapedTones(style.tones)), pieces_(ink_, blank_, tones_), filled_(ink_, blank_, tones_, style.lineEnding), blankDrawsNothing_(style.blank.find_first_not_of(' ') == std::string::npos ||
                             style.blank.find_first_not_of("\u3000") == std::string::npos)
    {
        std::string paper;
        if (style.colours) {
            painter_.emplace(style.colours->ink, style.size);
            if (style.colours->paper)
                // The paper ends where the art does, however wide the page.
                paper = "background: " + hexColour(*style.colours->paper) + "; width: max-content; ";
        }
        // The font list starts with CJK faces that draw ■ and U+3000 at one
        // full width; a Latin fallback would give ■ half of it. Braille
        // starts with DejaVu Sans, whose patterns all take 0.732 em
        // (bench/braille_advances.py): rows 1.464 em apart make its dots
        // as far apart down as across, so the picture keeps its shape.
        std::string faces = "\"Noto Sans Mono CJK SC\", \"Noto Sans CJK SC\", \"Source Han Sans SC\", "
                            "\"WenQuanYi Zen Hei Mono\", \"Sarasa Mono SC\", NSimSun, SimSun, monospace";
        std::string lineHeight = "1";
        if (style.dots) {
            faces = "\"DejaVu Sans\", " + faces;
            lineHeight = "1.464";
        }
        const std::string& n = ending_;
        head_ = "<!DOCTYPE html>" + n + "<html lang=\"zh-CN\">" + n + "<head>" + n + "<meta charset=\"utf-8\">" + n +
                "<meta name=\"viewport\" content=\"width=device-width\">" + n + "<title>" +
                titleForXml(style.title) + "</title>" + n + "<style>" + n +
                "pre.charart { font-family: " + faces + "; line-height: " + lineHeight + "; "
                "letter-spacing: 0; word-spacing: 0; white-space: pre; overflow-wrap: normal; "
                "font-kerning: none; font-variant-ligatures: none; " + paper + "margin: 1em; }" +
                n + "</style>" + n + "</head>" + n + "<body>" + n + "<pre class=\"charart\">";
        tail_ = "</pre>" + n + "</body>" + n + "</html>" + n;
    }
    void row(const MaskRow& mask) override
    {
        begin();
        if (!painter_) {
            out_.write(filled_(mask));
            return;
        }
        // A span a run of one colour keeps the page small. Blank strings
        // that draw nothing (spaces, U+3000) stay inside the span, so a
        // fixed colour is a span a row; a blank that shows keeps the
        // page's own colour.
        line_.clear();
        std::optional<Colour> open;
        const auto close = [&] {
            if (open)
                line_ += "</span>";
            open.reset();
        };
        forEachColourRun(mask, y_++, *painter_, [&](long long start, long long length, bool ink, Colour colour) {
            if (ink && ink_.empty())
                return;
            if (!ink && !blankDrawsNothing_)
                close();
            if (ink && open != colour) {
                close();
                line_ += "<span style=\"color:" + hexColour(colour) + "\">";
                open = colour;
            }
            if (mask.braille()) {
                appendBraille(line_, mask, start, length);
                return;
            }
            for (long long i = 0; i < length; ++i)
                line_ += ink ? pieces_.inkAt(mask.level(start + i)) : blank_;
        });
        close();
        line_ += ending_;
        out_.write(line_);
    }

private:
    static std::vector<std::string> escapedTones(const std::vector<std::string>& tones)
    {
        std::vector<std::string> escaped;
        for (const std::string& tone : tones)
            escaped.push_back(escapedForXml(tone));
        return escaped;
    }

    std::string ink_;
    std::string blank_;
    std::vector<std::string> tones_;
    PieceText pieces_;
    FilledLine filled_;
    bool blankDrawsNothing_;
    std::optional<InkPainter> painter_;
    long long y_ = 0;
};

// SVG's own linear gradient over the art, with the stops where InkPainter
// puts them: the first on the first piece's centre, the last on the last's.
std::string svgGradient(const InkColours& ink, ArtSize size, const std::string& n)
{
    const double pieces = double(size.pieces);
    const double rows = double(size.rows);
    double x2 = 0.5;
    double y2 = 0.5;
    switch (ink.direction) {
    case GradientDirection::Horizontal: x2 = pieces - 0.5; break;
    case GradientDirection::Vertical: y2 = rows - 0.5; break;
    case GradientDirection::Diagonal:
        // Along (1, 1), so that a piece's share is (x + y) over the sum
        // of the art's last column and row.
        x2 = y2 = 0.5 + (pieces + rows - 2) / 2;
        break;
    }
    const auto number = [](double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    };
    std::string defs = "<defs><linearGradient id=\"ink\" gradientUnits=\"userSpaceOnUse\" x1=\"0.5\" y1=\"0.5\" x2=\"" +
                       number(x2) + "\" y2=\"" + number(y2) + "\">";
    for (std::size_t i = 0; i < ink.stops.size(); ++i)
        defs += "<stop offset=\"" + number(double(i) / double(ink.stops.size() - 1)) + "\" stop-color=\"" +
                hexColour(ink.stops[i]) + "\"/>";
    return defs + "</linearGradient></defs>" + n;
}

class SvgWriter : public DocumentWriter {
public:
    SvgWriter(const ArtStyle& style, ByteSink& out) : DocumentWriter(style, out)
    {
        checkPictureHasPixels(style.size.pieces, style.size.rows);
        const std::string& n = ending_;
        std::string paper = "#fff";
        std::string defs;
        std::string fill = "#000";
        if (style.colours) {
            const InkColours& ink = style.colours->ink;
            if (style.colours->paper)
                paper = hexColour(*style.colours->paper);
            // A gradient is the group's fill, so the rects stay as they
            // are; only a picture's or the glyphs' colours need a fill a run.
            // Dots are drawn a character at a time, so a gradient over
            // them is painted a character at a time too.
            if (ink.fromPicture || ink.fromGlyphs || (style.dots && ink.stops.size() > 1)) {
                painter_.emplace(ink, style.size);
            } else if (ink.stops.size() > 1) {
                defs = svgGradient(ink, style.size, n);
                fill = "url(#ink)";
            } else {
                fill = hexColour(ink.stops.front());
            }
        }
        // A braille character's dots are a unit apart, two across and four
        // down.
        dots_ = style.dots;
        const long long across = style.size.pieces * (dots_ ? 2 : 1);
        const long long down = style.size.rows * (dots_ ? 4 : 1);
        const std::string w = std::to_string(across);
        const std::string h = std::to_string(down);
        // The drawing keeps a unit a piece; the picture's own size scales it.
        const std::string scaledW = std::to_string(across * style.scale);
        const std::string scaledH = std::to_string(down * style.scale);
        head_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + n + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                scaledW + "\" height=\"" + scaledH + "\" viewBox=\"0 0 " + w + " " + h + "\"" +
                (dots_ ? "" : " shape-rendering=\"crispEdges\"") + ">" + n +
                "<title>" + titleForXml(style.title) + "</title>" + n + defs + "<rect width=\"" + w + "\" height=\"" + h +
                "\" fill=\"" + paper + "\"/>" + n + "<g fill=\"" + fill + "\">" + n;
        tail_ = "</g>" + n + "</svg>" + n;
    }
    void row(const MaskRow& mask) override
    {
        begin();
        line_.clear();
        const long long row = y_++;
        if (dots_) {
            dotRow(mask, row);
            return;
        }
        const std::string y = std::to_string(row);
        const auto rect = [&](long long x, long long length, bool ink) {
            if (ink)
                line_ += "<rect x=\"" + std::to_string(x) + "\" y=\"" + y + "\" width=\"" + std::to_string(length) +
                         "\" height=\"1\"";
            return ink;
        };
        if (painter_) {
            forEachColourRun(mask, row, *painter_, [&](long long x, long long length, bool ink, Colour colour) {
                if (rect(x, length, ink))
                    line_ += " fill=\"" + hexColour(colour) + "\"/>";
            });
        } else {
            forEachRun(mask, [&](long long x, long long length, bool ink) {
                if (rect(x, length, ink))
                    line_ += "/>";
            });
        }
        if (!line_.empty())
            out_.write(line_ + ending_);
    }

private:
    // A circle for each raised dot, in its character's colour.
    void dotRow(const MaskRow& mask, long long row)
    {
        static constexpr int kDotX[8] = {0, 0, 0, 1, 1, 1, 0, 1};
        static constexpr int kDotY[8] = {0, 1, 2, 0, 1, 2, 3, 3};
        line_.clear();
        for (long long x = 0; x < mask.pieces(); ++x) {
            const std::uint8_t dots = mask.dots(x);
            if (dots == 0)
                continue;
            const std::string fill = painter_ ? " fill=\"" + hexColour(painter_->at(x, row, mask)) + "\"" : "";
            for (int d = 0; d < 8; ++d)
                if ((dots >> d) & 1)
                    line_ += "<circle cx=\"" + std::to_string(2 * x + kDotX[d]) + ".5\" cy=\"" +
                             std::to_string(4 * row + kDotY[d]) + ".5\" r=\"0.4\"" + fill + "/>";
        }
        if (!line_.empty())
            out_.write(line_ + ending_);
    }

    long long y_ = 0;
    bool dots_ = false;
    std::optional<InkPainter> painter_;
};

}  // namespace

std::optional<ArtFormat> artFormatNamed(std::string_view name)
{
    for (const FormatEntry& entry : kFormatTable)
        if (name == entry.name)
            return entry.format;
    return std::nullopt;
}

namespace {

// The columns of each grapheme cluster, added up: a cluster is as wide as
// its widest character (marks and joiners take none), and an emoji
// sequence or a flag takes two, as terminals show them. A character
// wcwidth() does not know counts as `unknown`; -1 instead when `unknown` is
// negative and one comes.
long long columnsOf(std::string_view text, int unknown)
{
    long long columns = 0;
    ClusterCursor clusters(text);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = clusters.clusterEnd(pos);
        int widest = 0;
        int characters = 0;
        bool emoji = false;
        while (pos < end) {
            const char32_t c = nextCodePoint(text, pos);
            ++characters;
            emoji = emoji || c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF);
            const int width = wcwidth(wchar_t(c));
            if (width < 0 && unknown < 0)
                return -1;
            widest = std::max(widest, width < 0 ? unknown : width);
        }
        columns += emoji && characters > 1 ? 2 : widest;
    }
    return columns;
}

}  // namespace

// A character the locale cannot show still takes a column on most
// terminals, as a replacement mark or a caret form.
long long displayColumns(std::string_view text)
{
    return columnsOf(text, 1);
}

long long knownDisplayColumns(std::string_view text)
{
    return columnsOf(text, -1);
}

long long pieceColumns(ArtFormat format, std::string_view ink, std::string_view blank)
{
    return format == ArtFormat::Ansi ? 2 : std::max(displayColumns(ink), displayColumns(blank));
}

bool trimmedByChats(char32_t c)
{
    // JavaScript's WhiteSpace and LineTerminator, Python's isspace() (which
    // adds the separators U+001C to U+001F and U+0085) and Java's
    // isWhitespace(): every character any of them trims.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

std::unique_ptr<ArtWriter> makeArtWriter(ArtFormat format, const ArtStyle& style, ByteSink& out)
{
    switch (format) {
    case ArtFormat::Ansi:
        if (style.colours)
            return std::make_unique<ColourAnsiWriter>(style, out);
        return std::make_unique<AnsiWriter>(style, out);
    case ArtFormat::Html: return std::make_unique<HtmlWriter>(style, out);
    case ArtFormat::Svg: return std::make_unique<SvgWriter>(style, out);
    case ArtFormat::Text: break;
    }
    if (style.chatForm)
        return std::make_unique<ChatTextWriter>(style, out);
    return std::make_unique<TextWriter>(style, out);
}

}  // namespace charart
