#include "charart/formats.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "charart/error.h"
#include "text/grid.h"
#include "charart/output_file.h"
#include "charart/text_encoding.h"
#include "formats/xml_text.h"

namespace charart {

namespace {

// A mask row with each piece replaced by its fill string.
void expandMask(std::string_view mask, std::string_view ink, std::string_view blank, std::string& out)
{
    out.clear();
    for (char piece : mask)
        out.append(piece == kInkPiece ? ink : blank);
}

// Calls `run(start, length, ink)` for each run of equal pieces in a row.
template <typename Run>
void forEachRun(std::string_view mask, Run run)
{
    for (std::size_t start = 0; start < mask.size();) {
        const char piece = mask[start];
        std::size_t end = start + 1;
        while (end < mask.size() && mask[end] == piece)
            ++end;
        run(start, end - start, piece == kInkPiece);
        start = end;
    }
}

class TextWriter : public ArtWriter {
public:
    TextWriter(const ArtStyle& style, OutputFile& out) : out_(out), ending_(style.lineEnding)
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
    bool takesFillStrings() const override { return true; }
    void row(std::string_view row) override
    {
        if (stream_) {
            out_.write(stream_->add(row));
            out_.write(stream_->add(ending_));
        } else {
            out_.write(row);
            out_.write(ending_);
        }
    }
    void finish() override
    {
        if (stream_)
            out_.write(stream_->finish());
    }

private:
    OutputFile& out_;
    std::string ending_;
    std::unique_ptr<EncodedStream> stream_;
};

class AnsiWriter : public ArtWriter {
public:
    AnsiWriter(const ArtStyle& style, OutputFile& out) : out_(out), ending_(style.lineEnding) {}
    void row(std::string_view mask) override
    {
        line_.clear();
        forEachRun(mask, [this](std::size_t, std::size_t length, bool ink) {
            if (ink)
                line_ += "\x1b[7m";
            line_.append(2 * length, ' ');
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
        : DocumentWriter(style, out), ink_(escapedForXml(style.ink)), blank_(escapedForXml(style.blank))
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
    void row(std::string_view mask) override
    {
        begin();
        expandMask(mask, ink_, blank_, line_);
        line_ += ending_;
        out_.write(line_);
    }

private:
    std::string ink_;
    std::string blank_;
};

class SvgWriter : public DocumentWriter {
public:
    SvgWriter(const ArtStyle& style, OutputFile& out) : DocumentWriter(style, out)
    {
        checkPictureHasPixels(style.size.pieces, style.size.rows);
        const std::string w = std::to_string(style.size.pieces);
        const std::string h = std::to_string(style.size.rows);
        const std::string& n = ending_;
        head_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + n + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">" + n +
                "<title>" + titleForXml(style.title) + "</title>" + n + "<rect width=\"" + w + "\" height=\"" + h +
                "\" fill=\"#fff\"/>" + n + "<g fill=\"#000\">" + n;
        tail_ = "</g>" + n + "</svg>" + n;
    }
    void row(std::string_view mask) override
    {
        begin();
        line_.clear();
        const std::string y = std::to_string(y_++);
        forEachRun(mask, [&](std::size_t x, std::size_t length, bool ink) {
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
    constexpr std::array<std::pair<std::string_view, ArtFormat>, 4> kNames{
        {{"text", ArtFormat::Text}, {"ansi", ArtFormat::Ansi}, {"html", ArtFormat::Html}, {"svg", ArtFormat::Svg}}};
    for (const auto& [known, format] : kNames)
        if (name == known)
            return format;
    return std::nullopt;
}

void useMaskFills(ArtFormat format, ConversionInputs& inputs, DrawingOptions& drawing)
{
    const long long columns = format == ArtFormat::Ansi ? 2 : pieceColumns(inputs.foreground, inputs.background);
    long long& width = drawing.grid.width;
    // Pieces of no width never fill a row, so the budget means nothing.
    if (width > 0)
        width = columns > 0 ? std::max(1LL, width / columns) : 0;
    inputs.foreground = std::string(1, kInkPiece);
    inputs.background = std::string(1, kBlankPiece);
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

void MaskRecorder::row(std::string_view mask)
{
    // Masks hold only the two piece bytes, so a line break can part them.
    masks_.append(mask);
    masks_ += '\n';
}

void MaskRecorder::replay(ArtWriter& writer, const ArtStyle& style) const
{
    std::string expanded;
    const std::string_view all(masks_);
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start);
        const std::string_view mask = all.substr(start, end - start);
        if (writer.takesFillStrings()) {
            expandMask(mask, style.ink, style.blank, expanded);
            writer.row(expanded);
        } else {
            writer.row(mask);
        }
        start = end + 1;
    }
}

}  // namespace charart
