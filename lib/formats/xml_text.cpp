#include "formats/xml_text.h"

#include "charart/formats.h"

#include "charart/error.h"
#include "text/units.h"
#include "text/xml_escape.h"

namespace charart {

namespace {

// XML 1.0 allows no C0 control but tab and the line ends, nor U+FFFE and
// U+FFFF; C1 controls and the other non-characters it allows but
// discourages, and a title has no use for them either.
bool belongsInTitle(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    return (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
}

}  // namespace

std::string_view titleSource(std::string_view text)
{
    // Four bytes at most a character, and one more character to know that
    // the text goes on; line breaks as CR LF take two characters' room.
    return text.substr(0, (kTitleCharacters + 1) * 4 * 2);
}

std::string titleForXml(std::string_view text)
{
    std::string title;
    std::size_t characters = 0;
    bool space = false;  // a run of breaks and blanks becomes one space
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(text, pos);
        const bool malformed = c == 0xFFFD && pos - start == 1;
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            space = !title.empty();
            continue;
        }
        if (malformed || !belongsInTitle(c))
            continue;
        if (characters + (space ? 1 : 0) >= kTitleCharacters) {
            title += "…";
            break;
        }
        if (space) {
            title += ' ';
            ++characters;
            space = false;
        }
        std::string character;
        appendUtf8(c, character);
        title += escapedForXml(character);
        ++characters;
    }
    return title;
}

void checkPictureHasPixels(long long width, long long height)
{
    if (width <= 0 || height <= 0)
        throw Error(Error::Kind::Output,
                    "the art is empty: an SVG picture of " + std::to_string(width) + "×" + std::to_string(height) +
                        " pixels opens in no viewer; give a text with at least one character");
}

}  // namespace charart
