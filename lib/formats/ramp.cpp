#include <cstdio>
#include <string>

#include "charart/formats.h"
#include "charart/picture_file.h"
#include "text/units.h"

namespace charart {

namespace {

// The locale's wcwidth() gives ■ and the block elements one column, as
// Latin terminals draw them; CJK fonts, which chats use, draw them as wide
// as U+3000, so they are measured here as those fonts draw them.
int chatColumnsOf(char32_t c)
{
    if (c < 0x80)
        return 1;
    const bool combining = (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF) ||
                           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
                           (c >= 0x200B && c <= 0x200F) || (c >= 0xE0100 && c <= 0xE01EF);
    if (combining || isInvisibleFormat(c))
        return 0;
    return c >= 0xFF61 && c <= 0xFFEE ? 1 : 2;
}

}  // namespace

long long chatColumns(std::string_view text)
{
    long long columns = 0;
    for (std::size_t pos = 0; pos < text.size();)
        columns += chatColumnsOf(nextCodePoint(text, pos));
    return columns;
}

std::string fillStringProblem(std::string_view fill, std::string_view option)
{
    for (std::size_t pos = 0; pos < fill.size();) {
        const char32_t c = nextCodePoint(fill, pos);
        if (isControl(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            return std::string(option) + " holds the control character " + code +
                   ": a fill string takes characters that show, not ones a terminal or a chat acts on";
        }
    }
    return {};
}

std::string rampProblem(std::span<const std::string> ramp, std::string_view option)
{
    const std::string name(option);
    if (ramp.size() < 2 || ramp.size() > std::size_t(kMostToneLevels))
        return name + " takes 2 to " + std::to_string(kMostToneLevels) + " strings, darkest first, separated by commas";
    const long long first = chatColumns(ramp.front());
    for (const std::string& tone : ramp)
        if (chatColumns(tone) != first)
            return name + ": \"" + ramp.front() + "\" is " + std::to_string(first) + " columns wide in a CJK font and \"" +
                   tone + "\" " + std::to_string(chatColumns(tone)) + ", so the rows would not line up";
    return {};
}

}  // namespace charart
