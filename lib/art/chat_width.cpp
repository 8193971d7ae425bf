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

void layOutForChat(long long pieces, bool keepCell, DrawingOptions& drawing)
{
    if (pieces < kSmallestChatCell)
        throw Error(Error::Kind::Usage, "a chat " + std::to_string(pieces) + " characters wide is too narrow: " +
                                            "a character needs at least " + std::to_string(kSmallestChatCell));
    drawing.grid.splitLines = true;
    drawing.grid.horizontal = true;
    drawing.grid.width = pieces * std::max(1LL, drawing.grid.pieceColumns);
    if (!keepCell)
        drawing.cellPixels = int(std::min<long long>(pieces, kLargestChatCell));
}

}  // namespace charart
