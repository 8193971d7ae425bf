#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "charart/art.h"

namespace charart {

class OutputFile;

// The forms the rows can be written in.
enum class ArtFormat {
    Text,  // the rows as they are, in the chosen character set
    Ansi,  // two spaces a pixel, ink in reverse video: lines up in any terminal
    Html,  // a UTF-8 page with the rows in one <pre>
    Svg,   // one black rect per run of ink pixels
};

std::optional<ArtFormat> artFormatNamed(std::string_view name);

// Every format but text is made from ink masks: the conversion runs with
// these one-byte fill strings, and the writer turns each mask row into its
// own form.
inline constexpr char kInkPiece = '1';
inline constexpr char kBlankPiece = '0';

// Sets a conversion up to give ink masks on the grid that `format`'s own
// pieces would give: the fill strings become the mask's, and a width budget
// counts mask pieces instead of display columns (two a piece for ansi, the
// wider fill string otherwise).
void useMaskFills(ArtFormat format, ConversionInputs& inputs, DrawingOptions& drawing);

struct ArtStyle {
    std::string ink;                // the fill strings, UTF-8
    std::string blank;
    std::string lineEnding = "\n";
    std::string encoding = "UTF-8"; // of text output; the others are UTF-8 or ASCII
    std::string title;              // the page's title, UTF-8
    ArtSize size;                   // the SVG picture's size, in pieces and rows
};

// Receives the rows and writes them to a file in one format. Nothing is
// written before the first row or finish().
class ArtWriter : public RowSink {
public:
    // True when the rows it takes are made of the real fill strings, false
    // when they are ink masks.
    virtual bool takesFillStrings() const { return false; }
    // Writes what follows the last row.
    virtual void finish() = 0;
};

// Throws Error before writing anything when the output cannot
// hold the fill strings (text in a character set without them).
std::unique_ptr<ArtWriter> makeArtWriter(ArtFormat format, const ArtStyle& style, OutputFile& out);

// Keeps ink-mask rows to hand them to a writer later, such as after the
// drawing has been saved.
class MaskRecorder : public RowSink {
public:
    void row(std::string_view mask) override;
    void replay(ArtWriter& writer, const ArtStyle& style) const;

private:
    std::string masks_;
};

}  // namespace charart
