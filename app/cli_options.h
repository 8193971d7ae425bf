#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charart/colours.h"
#include "charart/formats.h"
#include "charart/picture_file.h"
#include "cli_option_table.h"
#include "charart/font_library.h"
#include "charart/settings.h"

namespace charart::cli {

struct Options {
    ConversionInputs inputs;
    std::string faceName;  // set when --font names a face instead of a letter
    std::optional<FontFile> fontFile;  // set when --font names a font file
    bool textGiven = false;
    bool foregroundGiven = false;
    bool backgroundGiven = false;
    std::optional<std::string> backgroundFile;
    std::optional<int> threshold;  // --threshold, a percent of white
    // --threshold auto, --dither or --outline; unset, --fit's own choice.
    std::optional<ToneMethod> tone;
    bool invert = false;
    // --ramp's strings between the ink and the blank, which it sets.
    std::vector<std::string> tones;
    bool rampGiven = false;
    bool fit = false;
    std::optional<std::string> imageFile;
    std::string outputFile = "-";  // "-": standard output
    ArtFormat format = ArtFormat::Text;
    bool formatGiven = false;
    bool crlf = false;
    bool horizontal = false;
    std::optional<long long> width;  // display columns; unset: the terminal's
    int ppi = kDefaultPpi;
    int scale = 1;         // units a piece of an svg takes
    std::optional<InkColours> ink;      // set by --ink
    std::optional<Colour> paper;        // set by --paper
    enum class ColourWhen { Auto, Always, Never } colourWhen = ColourWhen::Auto;
    std::string encoding;  // empty: the locale's
    bool listFonts = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments (after the program name). Throws a usage Error
// for a command line that cannot be understood. Text and fill strings stay
// in the command line's encoding; the caller converts them.
Options parseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

// Everything --help prints after the usage line.
std::string helpText();

}  // namespace charart::cli
