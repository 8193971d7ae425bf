#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "charart/settings.h"

namespace charart {

// How many full-width characters a line of a chat holds, by the name
// options give it. The figures are measured in bench/chat_widths.py: a
// message bubble on a 390-pixel phone at a 17-pixel font, and a desktop
// chat window's message column (see bench/README.md).
struct ChatWidthEntry {
    std::string_view name;
    long long pieces;
    std::string_view meaning;
};
inline constexpr std::array<ChatWidthEntry, 2> kChatWidthTable{{
    {"phone", 15, "a message bubble on a phone"},
    {"desktop", 40, "a desktop chat window"},
}};

// The same chats' lines in braille characters (--dots), which chats draw
// in a face of their own (DejaVu Sans where Noto Sans CJK is the CJK
// face), narrower than a full width: measured in the same bubbles by
// bench/chat_widths.py.
inline constexpr std::array<ChatWidthEntry, 2> kBrailleChatWidthTable{{
    {"phone", 21, "a message bubble on a phone"},
    {"desktop", 58, "a desktop chat window"},
}};

std::optional<long long> chatWidthNamed(std::string_view name);

// A chat's width as options give it: a name in kChatWidthTable, or a
// number of full-width characters from kSmallestChatCell. Throws a usage
// Error naming `option` for anything else. For braille art (`dots`), a
// name gives kBrailleChatWidthTable's width and a number counts braille
// characters.
long long chatWidthOf(std::string_view value, std::string_view option, bool dots = false);

// The smallest pixel cell a chat width can take; below it no face reads.
inline constexpr int kSmallestChatCell = kSmallestPixelCell;
// Size A's cell: a chat width never draws larger than the default does.
inline constexpr int kLargestChatCell = 18;

// The cell for a chat whose lines hold `pieces` full-width characters:
// the largest up to size A's that fits `pieces` at least once, in pixels.
// Throws a usage Error for a width narrower than the smallest cell.
int chatCell(long long pieces);

}  // namespace charart
