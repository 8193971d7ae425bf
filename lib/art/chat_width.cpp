#include "charart/chat_width.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "charart/error.h"
#include "text/units.h"

namespace charart {

std::optional<long long> chatWidthNamed(std::string_view name)
{
    for (const ChatWidthEntry& entry : kChatWidthTable)
        if (entry.name == name)
            return entry.pieces;
    return std::nullopt;
}

namespace {

std::optional<long long> chatWidthNumber(std::string_view value)
{
    long long pieces = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pieces);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || pieces < kSmallestChatCell)
        return std::nullopt;
    return pieces;
}

Error invalidChat(std::string_view value, std::string_view option, bool withApps)
{
    std::vector<std::string_view> all;
    for (const ChatWidthEntry& entry : kChatWidthTable)
        all.push_back(entry.name);
    if (withApps)
        for (const ChatAppEntry& entry : kChatAppTable)
            all.push_back(entry.name);
    std::string names;
    for (std::size_t k = 0; k < all.size(); ++k)
        names += std::string(k == 0 ? "" : k + 1 == all.size() ? " or " : ", ") + std::string(all[k]);
    return Error(Error::Kind::Usage, "invalid " + std::string(option) + " '" + std::string(value) + "': use " +
                                         names + ", or a number of characters from " +
                                         std::to_string(kSmallestChatCell));
}

// X's weights (twitter-text's configuration, version 3): these ranges
// weigh one, every other code point two.
bool weighsOneOnX(char32_t c)
{
    return c <= 0x10FF || (c >= 0x2000 && c <= 0x200D) || (c >= 0x2010 && c <= 0x201F) ||
           (c >= 0x2032 && c <= 0x2037);
}

// A chat's full-width line in braille characters: the named chat's own
// braille width, or the same count for a width given as a number.
long long inBraille(long long pieces)
{
    for (std::size_t k = 0; k < kChatWidthTable.size(); ++k)
        if (kChatWidthTable[k].pieces == pieces)
            return kBrailleChatWidthTable[k].pieces;
    return pieces;
}

}  // namespace

long long chatWidthOf(std::string_view value, std::string_view option, bool dots)
{
    if (dots) {
        for (const ChatWidthEntry& entry : kBrailleChatWidthTable)
            if (entry.name == value)
                return entry.pieces;
    }
    if (const auto named = chatWidthNamed(value))
        return *named;
    if (const auto pieces = chatWidthNumber(value))
        return *pieces;
    throw invalidChat(value, option, false);
}

const ChatAppEntry* chatAppNamed(std::string_view name)
{
    for (const ChatAppEntry& entry : kChatAppTable)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

ChatChoice chatChoiceOf(std::string_view value, std::string_view option, bool dots)
{
    if (const ChatAppEntry* app = chatAppNamed(value))
        return {dots ? inBraille(app->pieces) : app->pieces, app};
    if (dots)
        if (const auto pieces = chatWidthNumber(value); !pieces)
            if (const auto named = chatWidthNamed(value))
                return {inBraille(*named), nullptr};
    if (const auto named = chatWidthNamed(value))
        return {*named, nullptr};
    if (const auto pieces = chatWidthNumber(value))
        return {*pieces, nullptr};
    throw invalidChat(value, option, true);
}

long long messageLimitOf(std::string_view value, std::string_view option)
{
    long long limit = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || limit < 1)
        throw Error(Error::Kind::Usage, "invalid " + std::string(option) + " '" + std::string(value) +
                                            "': use a whole number from 1");
    return limit;
}

std::string_view countUnit(MessageCount counting)
{
    switch (counting) {
    case MessageCount::CodePoints: return "characters";
    case MessageCount::Utf16Units: return "UTF-16 units";
    case MessageCount::XWeights: return "weighted characters";
    }
    return "characters";
}

long long messageLength(std::string_view text, MessageCount counting)
{
    long long length = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = nextCodePoint(text, pos);
        switch (counting) {
        case MessageCount::CodePoints: length += 1; break;
        case MessageCount::Utf16Units: length += c > 0xFFFF ? 2 : 1; break;
        case MessageCount::XWeights: length += weighsOneOnX(c) ? 1 : 2; break;
        }
    }
    return length;
}

int chatCell(long long pieces)
{
    if (pieces < kSmallestChatCell)
        throw Error(Error::Kind::Usage, "a chat " + std::to_string(pieces) + " characters wide is too narrow: " +
                                            "a character needs at least " + std::to_string(kSmallestChatCell));
    return int(std::min<long long>(pieces, kLargestChatCell));
}

}  // namespace charart
