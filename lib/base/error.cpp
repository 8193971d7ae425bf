#include "charart/error.h"

#include <cstring>

namespace charart {

std::string Error::windowText() const
{
    return withFinalPeriod(windowText_.empty() ? std::string(what()) : windowText_);
}

std::string withFinalPeriod(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

std::string systemErrorText(int errorNumber)
{
    std::string text = std::strerror(errorNumber);
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.')
            break;
        text.pop_back();
    }
    return text;
}

}  // namespace charart
