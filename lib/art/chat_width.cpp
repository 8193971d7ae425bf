#include "charart/chat_width.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "charart/error.h"

namespace charart {

std::optional<long long> chatWidthNamed(std::string_view name)
{
    for (const ChatWidthEntry& entry : kChatWidthTable)
        if (entry.name == name)
            return entry.pieces;
    return std::nullopt;
}

long long chatWidthOf(std::string_view value, std::string_view option, bool dots)
{
    if (dots) {
        for (const ChatWidthEntry& entry : kBrailleChatWidthTable)
            if (entry.name == value)
                return entry.pieces;
    }
    if (const auto named = chatWidthNamed(value))
        return *named;
    long long pieces = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pieces);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || pieces < kSmallestChatCell) {
        std::string names;
        for (const ChatWidthEntry& entry : kChatWidthTable)
            names += std::string(names.empty() ? "" : &entry == &kChatWidthTable.back() ? " or " : ", ") +
                     std::string(entry.name);
        throw Error(Error::Kind::Usage, "invalid " + std::string(option) + " '" + std::string(value) + "': use " +
                                            names + ", or a number of characters from " +
                                            std::to_string(kSmallestChatCell));
    }
    return pieces;
}

int chatCell(long long pieces)
{
    if (pieces < kSmallestChatCell)
        throw Error(Error::Kind::Usage, "a chat " + std::to_string(pieces) + " characters wide is too narrow: " +
                                            "a character needs at least " + std::to_string(kSmallestChatCell));
    return int(std::min<long long>(pieces, kLargestChatCell));
}

}  // namespace charart
