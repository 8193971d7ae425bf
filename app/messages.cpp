#include "messages.h"

namespace charart::cli {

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

}  // namespace charart::cli
