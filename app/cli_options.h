#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "charart/chat_width.h"
#include "charart/colours.h"
#include "charart/picture_file.h"
#include "charart/font_library.h"
#include "charart/formats.h"
#include "charart/settings.h"
#include "cli_option_table.h"

namespace charart::cli {

// Where each option's value goes: every group of options binds its own
// (as HarfBuzz's util/ does), and the parser hands each value to the one
// bound to its option.
class OptionBinder {
public:
    using Take = std::function<void(const std::string& value)>;
    void value(OptionId id, Take take) { takes_[std::size_t(id)] = std::move(take); }
    void flag(OptionId id, bool& field)
    {
        value(id, [&field](const std::string&) { field = true; });
    }
    // Throws std::logic_error for an option no group bound.
    const Take& take(OptionId id) const;

private:
    std::array<Take, std::size_t(OptionId::Version) + 1> takes_;
};

struct OutputOptions;

// The text and the fill strings, in the command line's character set: the
// caller converts them.
struct TextOptions {
    std::string text;                  // the words, joined by single spaces
    bool textGiven = false;            // otherwise standard input is read
    std::string ink = ConversionInputs().foreground;
    std::string blank = ConversionInputs().background;
    bool inkGiven = false;
    bool blankGiven = false;
    // --ramp: its ends become the fill strings, and `tones` the levels
    // between them, darkest first.
    std::vector<std::string> tones;
    bool rampGiven = false;
    void bind(OptionBinder& binder);
    void postParse(const std::vector<std::string>& words, const OutputOptions& output);

private:
    void bindRamp(OptionBinder& binder);
    std::string rampInk;
    std::string rampBlank;
};

// The face, its size and the resolution it is drawn at.
struct FontOptions {
    int fontChoice = ConversionInputs().fontChoice;
    std::string faceName;              // set when --font names a face instead of a letter
    std::optional<FontFile> fontFile;  // set when --font names a font file
    int sizeChoice = ConversionInputs().sizeChoice;
    int cellPixels = 0;                // -s Npx: a pixel cell; 0 for the size choice
    bool sizeGiven = false;
    int ppi = kDefaultPpi;
    bool listFonts = false;
    void bind(OptionBinder& binder);
    // A font file named is an option's value: one that cannot be used
    // makes the command line wrong.
    void checkFile(FontLibrary& fonts) const;
};

struct LayoutOptions {
    bool horizontal = false;
    std::optional<long long> width;    // display columns; unset: the terminal's
    // --chat, as given: its width depends on --dots (see chatChoiceOf()).
    std::optional<std::string> chat;
    long long limit = 0;               // --limit: the most a chat message may hold; 0 for none
    bool keepTrailing = false;         // --keep-trailing
    bool dots = false;                 // --dots: braille art
    void bind(OptionBinder& binder);
    void postParse() const;
};

// The picture the art is drawn on.
struct PictureGroup {
    std::optional<std::string> file;
    std::optional<int> threshold;      // a percent of white
    // --threshold auto, --dither or --outline; unset, --fit's own choice.
    std::optional<ToneMethod> tone;
    bool invert = false;
    bool fit = false;
    // --levels, --brightness, --contrast, --gamma.
    ToneAdjustment adjustment;
    void bind(OptionBinder& binder);
    void postParse() const;

private:
    std::string adjustmentOption;      // the last tone adjustment given
    void chooseTone(std::optional<ToneMethod> method, const std::string& option);
    std::string toneOption;            // the option that chose how tones become ink
};

struct ColourOptions {
    std::optional<InkColours> ink;     // set by --ink
    GradientDirection gradient = GradientDirection::Horizontal;
    std::optional<Colour> paper;       // set by --paper
    enum class When { Auto, Always, Never } when = When::Auto;
    bool chosen() const { return ink || paper; }
    void bind(OptionBinder& binder);
    void postParse(const PictureGroup& picture);
};

// Where the art goes and in what form; and what the program prints
// instead of art.
struct OutputOptions {
    std::string file = "-";            // "-": standard output
    bool copy = false;                 // --copy: the chat form on the clipboard too
    std::optional<std::string> image;
    ArtFormat format = ArtFormat::Text;
    bool formatGiven = false;
    bool crlf = false;
    int scale = 1;                     // units a piece of an svg takes
    bool scaleGiven = false;
    std::string encoding;              // empty: the locale's
    bool help = false;
    bool version = false;
    void bind(OptionBinder& binder);
    // Writing one file twice, or over a file being read, would lose one.
    void checkFiles(const PictureGroup& picture, const FontOptions& font) const;
    void postParse() const;
};

struct Options {
    TextOptions text;
    FontOptions font;
    LayoutOptions layout;
    PictureGroup picture;
    ColourOptions colour;
    OutputOptions output;
};

// Parses the arguments (after the program name). Throws a usage Error
// for a command line that cannot be understood. Text and fill strings stay
// in the command line's encoding; the caller converts them.
Options parseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

// Everything --help prints after the usage line.
std::string helpText();

}  // namespace charart::cli
