#include "charart/chat_width.h"

#include <algorithm>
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

int chatCell(long long pieces)
{
    if (pieces < kSmallestChatCell)
        throw Error(Error::Kind::Usage, "a chat " + std::to_string(pieces) + " characters wide is too narrow: " +
                                            "a character needs at least " + std::to_string(kSmallestChatCell));
    return int(std::min<long long>(pieces, kLargestChatCell));
}

}  // namespace charart
