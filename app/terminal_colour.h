#pragma once

#include <optional>
#include <string>

namespace charart::cli {

// Whether the art goes to a terminal: standard output ("-"), and a
// terminal.
bool toTerminal(const std::string& outputFile);

// Whether TERM says the terminal is dumb: it shows escape sequences as
// they are, so nothing that writes to it automatically may use them.
bool dumbTerminal();

// Why the environment refuses colour on a terminal, in words for a
// warning, or nothing: NO_COLOR set and not empty (https://no-color.org),
// or a dumb terminal.
std::optional<std::string> colourRefusal();

}  // namespace charart::cli
