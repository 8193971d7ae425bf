#include "charart/error.h"

#include <cstring>

namespace charart {

std::string withFinalPeriod(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

std::string printableMessage(std::string_view message)
{
    std::string printable;
    printable.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte != 0x7F) {
            printable += c;
            continue;
        }
        switch (c) {
        case '\n':
            printable += "\\n";
            break;
        case '\r':
            printable += "\\r";
            break;
        case '\t':
            printable += "\\t";
            break;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            printable += "\\x";
            printable += kHex[byte >> 4];
            printable += kHex[byte & 0xF];
        }
        }
    }
    return printable;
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
