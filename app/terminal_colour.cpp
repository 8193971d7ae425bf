#include "terminal_colour.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace charart::cli {

bool toTerminal(const std::string& outputFile)
{
    return outputFile == "-" && isatty(STDOUT_FILENO);
}

bool dumbTerminal()
{
    const char* term = std::getenv("TERM");
    return term && std::string_view(term) == "dumb";
}

std::optional<std::string> colourRefusal()
{
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour)
        return "NO_COLOR is set";
    if (dumbTerminal())
        return "TERM is dumb";
    return std::nullopt;
}

}  // namespace charart::cli
