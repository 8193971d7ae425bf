#include "charart/formats.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <stdexcept>
#include <vector>

#include "charart/error.h"
#include "text/units.h"
#include "charart/output_file.h"
#include "charart/text_encoding.h"
#include "formats/xml_text.h"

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

// A row as its fill strings and then the line ending, in a buffer that
// only ever grows, so a long art costs no allocation a row.
class FilledLine {
public:
    FilledLine(std::string_view ink, std::string_view blank, std::string ending)
        : pieces_(ink, blank), ending_(std::move(ending))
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

class TextWriter : public ArtWriter {
public:
    TextWriter(const ArtStyle& style, OutputFile& out)
        : out_(out), line_(style.ink, style.blank, style.lineEnding)
    {
        const TextEncoding encoding(style.encoding);
        if (encoding.isUtf8())
            return;
        // Checked here so that a string the output cannot hold stops the run
        // before the first row instead of at the first row that uses it.
        const std::array<std::pair<const char*, const std::string*>, 2> fills{
            {{"ink", &style.ink}, {"blank", &style.blank}}};
        for (const auto& [what, fill] : fills) {
            try {
                encoding.fromUtf8(*fill);
            } catch (const Error&) {
                throw Error(Error::Kind::Output, "The " + std::string(what) + " string \"" + *fill + "\" cannot be written in " +
                                      style.encoding + "; choose another string or --encoding");
            }
        }
        stream_ = std::make_unique<EncodedStream>(style.encoding);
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
    OutputFile& out_;
    FilledLine line_;
    std::unique_ptr<EncodedStream> stream_;
};

class AnsiWriter : public ArtWriter {
public:
    AnsiWriter(const ArtStyle& style, OutputFile& out) : out_(out), ending_(style.lineEnding) {}
    void row(const MaskRow& mask) override
    {
        line_.clear();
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
    OutputFile& out_;
    std::string ending_;
    std::string line_;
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
    DocumentWriter(const ArtStyle& style, OutputFile& out) : out_(out), ending_(style.lineEnding) {}
    void begin()
    {
        out_.write(head_);
        head_.clear();
    }

    OutputFile& out_;
    std::string ending_;
    std::string head_;
    std::string tail_;
    std::string line_;
};

class HtmlWriter : public DocumentWriter {
public:
    HtmlWriter(const ArtStyle& style, OutputFile& out)
        : DocumentWriter(style, out), filled_(escapedForXml(style.ink), escapedForXml(style.blank), style.lineEnding)
    {
        // The font list starts with CJK faces that draw ■ and U+3000 at one
        // full width; a Latin fallback would give ■ half of it.
        const std::string& n = ending_;
        head_ = "<!DOCTYPE html>" + n + "<html lang=\"zh-CN\">" + n + "<head>" + n + "<meta charset=\"utf-8\">" + n +
                "<meta name=\"viewport\" content=\"width=device-width\">" + n + "<title>" +
                titleForXml(style.title) + "</title>" + n + "<style>" + n +
                "pre.charart { font-family: \"Noto Sans Mono CJK SC\", \"Noto Sans CJK SC\", \"Source Han Sans SC\", "
                "\"WenQuanYi Zen Hei Mono\", \"Sarasa Mono SC\", NSimSun, SimSun, monospace; line-height: 1; "
                "letter-spacing: 0; word-spacing: 0; white-space: pre; overflow-wrap: normal; "
                "font-kerning: none; font-variant-ligatures: none; margin: 1em; }" +
                n + "</style>" + n + "</head>" + n + "<body>" + n + "<pre class=\"charart\">";
        tail_ = "</pre>" + n + "</body>" + n + "</html>" + n;
    }
    void row(const MaskRow& mask) override
    {
        begin();
        out_.write(filled_(mask));
    }

private:
    FilledLine filled_;
};

class SvgWriter : public DocumentWriter {
public:
    SvgWriter(const ArtStyle& style, OutputFile& out) : DocumentWriter(style, out)
    {
        checkPictureHasPixels(style.size.pieces, style.size.rows);
        const std::string w = std::to_string(style.size.pieces);
        const std::string h = std::to_string(style.size.rows);
        // The drawing keeps a unit a piece; the picture's own size scales it.
        const std::string scaledW = std::to_string(style.size.pieces * style.scale);
        const std::string scaledH = std::to_string(style.size.rows * style.scale);
        const std::string& n = ending_;
        head_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + n + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                scaledW + "\" height=\"" + scaledH + "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">" + n +
                "<title>" + titleForXml(style.title) + "</title>" + n + "<rect width=\"" + w + "\" height=\"" + h +
                "\" fill=\"#fff\"/>" + n + "<g fill=\"#000\">" + n;
        tail_ = "</g>" + n + "</svg>" + n;
    }
    void row(const MaskRow& mask) override
    {
        begin();
        line_.clear();
        const std::string y = std::to_string(y_++);
        forEachRun(mask, [&](long long x, long long length, bool ink) {
            if (ink)
                line_ += "<rect x=\"" + std::to_string(x) + "\" y=\"" + y + "\" width=\"" + std::to_string(length) +
                         "\" height=\"1\"/>";
        });
        if (!line_.empty())
            out_.write(line_ + ending_);
    }

private:
    long long y_ = 0;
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

// The sum of the characters' wcwidth(), each unknown one counted as
// `unknown`; -1 instead when `unknown` is negative and one comes.
long long columnsOf(std::string_view text, int unknown)
{
    long long columns = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const int width = wcwidth(wchar_t(nextCodePoint(text, pos)));
        if (width < 0 && unknown < 0)
            return -1;
        columns += width < 0 ? unknown : width;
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

std::unique_ptr<ArtWriter> makeArtWriter(ArtFormat format, const ArtStyle& style, OutputFile& out)
{
    switch (format) {
    case ArtFormat::Ansi: return std::make_unique<AnsiWriter>(style, out);
    case ArtFormat::Html: return std::make_unique<HtmlWriter>(style, out);
    case ArtFormat::Svg: return std::make_unique<SvgWriter>(style, out);
    case ArtFormat::Text: break;
    }
    return std::make_unique<TextWriter>(style, out);
}

}  // namespace charart
