#pragma once

#include <optional>
#include <string>

#include "charart/request.h"
#include "charart/text_encoding.h"
#include "cli_options.h"

namespace charart::cli {

// What the command line knows of where the art goes; read once, and given
// as values so a test can fill a request for any terminal.
struct Destination {
    bool terminal = false;               // the art goes to standard output, a terminal
    std::optional<long long> columns;    // that terminal's width, when it tells
    bool noColour = false;               // NO_COLOR is set and not empty
    bool trueColour = false;             // COLORTERM says the terminal takes 24-bit colour

    // Where this run's art goes.
    static Destination of(const Options& options);
};

// Whether ansi art shows the chosen colours: as --color says, and by
// default only on a terminal, unless NO_COLOR says no.
bool ansiInColour(const Options& options, const Destination& where);

// Colours asked for where they can show, with no format named, get the
// format that shows them in a terminal. False when colours were chosen
// for a format that cannot show them (text), for the caller to say so.
bool showChosenColours(Options& options, const Destination& where);

// The request the options make: `text` is the words (in the command
// line's character set, the locale's) or, with no words, the bytes of
// standard input (in `output`'s). The fill strings get a pair that lines
// up on a terminal unless the user chose them.
ConversionRequest requestFor(const Options& options, const Destination& where, const TextEncoding& output,
                             const std::string& text);

}  // namespace charart::cli
