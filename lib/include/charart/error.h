#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace charart {

// The one failure type of a conversion. Its message is the bare text; front
// ends show it through withFinalPeriod().
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A message shown to the user gets a closing period when its last byte sorts
// after '.', so "…directory" becomes "…directory." while a message ending in a
// quote or a period stays as it is.
std::string withFinalPeriod(const std::string& message);

// The message with its control characters written out (\n, \r, \t, \x1b,
// \x7f), so that a path or value holding them cannot split a one-line
// message or drive the terminal it is printed on. Every other byte stays as
// it is: in the character sets a locale can use, no control byte is ever
// part of a longer character, so escaping them splits nothing.
std::string printableMessage(std::string_view message);

// The system's text for an errno value, without trailing blanks, control
// characters and periods.
std::string systemErrorText(int errorNumber);

}  // namespace charart
