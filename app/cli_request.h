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
    // Why the environment refuses colour there (NO_COLOR, a dumb
    // terminal), in words for a warning.
    std::optional<std::string> colourRefusal;
    bool dumb = false;                   // TERM says it shows escape sequences as they are
    bool trueColour = false;             // COLORTERM says the terminal takes 24-bit colour

    // Where this run's art goes.
    static Destination of(const Options& options);
};

// Whether ansi art shows the chosen colours: as --color says, and by
// default only on a terminal that the environment lets show them.
bool ansiInColour(const Options& options, const Destination& where);

// Colours asked for on a terminal, with no format named, get the ansi
// format: in colour, or in reverse video where NO_COLOR refuses colour; a
// dumb terminal, which shows no escape sequences, keeps the text. Returns
// the warning to give when the colours will not show, and why.
std::optional<std::string> showChosenColours(Options& options, const Destination& where);

// The request the options make: `text` is the words (in the command
// line's character set, the locale's) or, with no words, the bytes of
// standard input (in `output`'s). The fill strings get a pair that lines
// up on a terminal unless the user chose them.
ConversionRequest requestFor(const Options& options, const Destination& where, const TextEncoding& output,
                             const std::string& text);

}  // namespace charart::cli
