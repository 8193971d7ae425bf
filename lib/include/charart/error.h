#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace charart {

// The one failure type of the library. Every message is worded in one
// style: a lower-case fragment with no closing period, the file it concerns
// quoted first where there is one ("\"x.png\" is not a valid PNG picture:
// its data is damaged", "\"out.txt\": cannot write: No space left on device").
// Programs print it as it is; each decides how a kind is shown and what it
// exits with.
class Error : public std::runtime_error {
public:
    enum class Kind {
        Usage,     // the request itself is wrong: an option, a choice, text not in its character set
        Input,     // a file to read is missing, unreadable or damaged
        Output,    // the result cannot be written where it was asked for
        Resource,  // the system lacks something: memory, fonts, a font configuration
    };

    Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    // For a failure the window words as its users have always known it
    // ("Cannot open file …", "Stream read error", "System Error.  Code: 12.").
    Error(Kind kind, const std::string& message, std::string windowText)
        : std::runtime_error(message), kind_(kind), windowText_(std::move(windowText))
    {
    }
    // A failure whose cause a library kept to its own diagnostics
    // (fontconfig prints why a configuration fails, and returns only no):
    // a program that holds those may add the first as the cause.
    static Error withUntoldCause(Kind kind, const std::string& message)
    {
        Error error(kind, message);
        error.causeUntold_ = true;
        return error;
    }

    Kind kind() const { return kind_; }
    bool causeUntold() const { return causeUntold_; }
    // The message box's text: the window's own wording where it has one,
    // else the message, each ended as withFinalPeriod() says.
    std::string windowText() const;

private:
    Kind kind_;
    std::string windowText_;
    bool causeUntold_ = false;
};

// The window ends a message with a period when its last byte sorts after
// '.', so "…directory" becomes "…directory." while a message ending in a
// quote or a period stays as it is.
std::string withFinalPeriod(const std::string& message);

// The system's text for an errno value, without trailing blanks, control
// characters and periods.
std::string systemErrorText(int errorNumber);

}  // namespace charart
