#pragma once

#include <array>
#include <optional>
#include <string>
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

// How an app counts a message against its cap.
enum class MessageCount {
    CodePoints,  // Unicode characters; a line break is one
    Utf16Units,  // UTF-16 code units: a character past U+FFFF is two
    XWeights,    // X's weights: Latin, general punctuation and line breaks
                 // one, anything else (CJK, ■, U+3000) two
};

// The words a count is told in: "characters", "UTF-16 units", "weighted
// characters".
std::string_view countUnit(MessageCount counting);

// How long a message is as an app counts it. The text is UTF-8; a
// malformed byte counts as U+FFFD.
long long messageLength(std::string_view text, MessageCount counting);

// The chats --chat knows by name: the width of a line the art takes there
// and the most a message may hold. A phone app takes the phone's width,
// one used mostly at a desk the desktop's (kChatWidthTable). Where sources
// give different caps the smallest is taken, so the art is never cut.
struct ChatAppEntry {
    std::string_view name;
    long long pieces;
    long long cap;
    MessageCount counting;
    std::string_view meaning;
};
inline constexpr std::array<ChatAppEntry, 8> kChatAppTable{{
    // Discord's help centre: 2,000 characters a message (4,000 with
    // Nitro, which not everyone has).
    {"discord", 40, 2000, MessageCount::CodePoints, "Discord"},
    // Telegram's Bot API, sendMessage: "1-4096 characters after entities
    // parsing".
    {"telegram", 15, 4096, MessageCount::CodePoints, "Telegram"},
    // Slack's API documents: clients should keep a message to 4,000
    // characters (the server truncates at 40,000).
    {"slack", 40, 4000, MessageCount::CodePoints, "Slack"},
    // LINE's Messaging API: a text message holds 5,000 characters,
    // counted in UTF-16 code units ("Character counting in a text"); it
    // held 2,000 before 2022.
    {"line", 15, 5000, MessageCount::Utf16Units, "LINE"},
    // WhatsApp's app takes 65,536 characters, its Business (Cloud) API a
    // text body of 4,096: the smaller.
    {"whatsapp", 15, 4096, MessageCount::CodePoints, "WhatsApp"},
    // QQ: about 6,000 characters, from users' reports only; QQ documents
    // no figure.
    {"qq", 40, 6000, MessageCount::CodePoints, "QQ"},
    // WeChat: 2,000 characters in one report, 1,000 in another, and
    // 2,048 bytes for WeCom's bots, another app: the smaller of
    // WeChat's own.
    {"wechat", 15, 1000, MessageCount::CodePoints, "WeChat"},
    // X's "Counting characters" and twitter-text's configuration (v3):
    // 280, each code point weighing 1 in U+0000-10FF, U+2000-200D,
    // U+2010-201F and U+2032-2037 and 2 elsewhere. An emoji sequence
    // weighs 2 there; counted a code point at a time here, it weighs
    // more, never less.
    {"x", 15, 280, MessageCount::XWeights, "X (Twitter)"},
}};

const ChatAppEntry* chatAppNamed(std::string_view name);

// A chat as --chat names it: a width, and the app when it names one.
struct ChatChoice {
    long long pieces = 0;
    const ChatAppEntry* app = nullptr;
};
// Throws a usage Error naming `option` for anything but a width's name,
// an app's or a number of characters (see chatWidthOf()). For braille art
// (`dots`) a width's name and an app's give the same chat's braille width.
ChatChoice chatChoiceOf(std::string_view value, std::string_view option, bool dots = false);

// A cap of the user's on a chat message's length, as options give it: a
// whole number from 1. Throws a usage Error naming `option` for anything
// else.
long long messageLimitOf(std::string_view value, std::string_view option);

// The smallest pixel cell a chat width can take; below it no face reads.
inline constexpr int kSmallestChatCell = kSmallestPixelCell;
// Size A's cell: a chat width never draws larger than the default does.
inline constexpr int kLargestChatCell = 18;

// The cell for a chat whose lines hold `pieces` full-width characters:
// the largest up to size A's that fits `pieces` at least once, in pixels.
// Throws a usage Error for a width narrower than the smallest cell.
int chatCell(long long pieces);

}  // namespace charart
