#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace charart {

// The one failure type of the library. Its message is the bare text, with
// no closing period; each program decides how a kind is shown and what it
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
    // For a failure the window words as its users know it ("System Error.
    // Code: 12." for a bitmap too large to load), `plainly` is the cause in
    // words of its own, for a command line.
    Error(Kind kind, const std::string& message, std::string plainly)
        : std::runtime_error(message), kind_(kind), plainly_(std::move(plainly))
    {
    }
    Kind kind() const { return kind_; }
    // The cause said plainly: what() unless it was given.
    std::string plainly() const { return plainly_.empty() ? what() : plainly_; }

private:
    Kind kind_;
    std::string plainly_;
};

// Both programs end a message from the library with a period when its last
// byte sorts after '.', so "…directory" becomes "…directory." while a message
// ending in a quote or a period stays as it is.
std::string withFinalPeriod(const std::string& message);

// The system's text for an errno value, without trailing blanks, control
// characters and periods.
std::string systemErrorText(int errorNumber);

}  // namespace charart
