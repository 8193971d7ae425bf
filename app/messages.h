#pragma once

#include <string>
#include <string_view>

namespace charart::cli {

// The message with its control characters written out (\n, \r, \t, \x1b,
// \x7f), so that a path or value holding them cannot split a one-line
// message or drive the terminal it is printed on. Every other byte stays as
// it is: in the character sets a locale can use, no control byte is ever
// part of a longer character, so escaping them splits nothing.
std::string printableMessage(std::string_view message);

}  // namespace charart::cli
