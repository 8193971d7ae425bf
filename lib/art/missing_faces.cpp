#include "charart/missing_faces.h"

#include <cstdio>

#include "text/units.h"

namespace charart {

namespace {

bool drawsNothingOfItsOwn(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0000 && c <= 0xE0FFF) || c == 0x034F;
}

}  // namespace

std::vector<std::string> missingFaceWarnings(const ArtPlan& plan)
{
    const std::string missing = missingCharacters(plan);
    std::vector<std::string> warnings;
    for (std::size_t pos = 0; pos < missing.size();) {
        const char32_t c = nextCodePoint(missing, pos);
        if (drawsNothingOfItsOwn(c))
            continue;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
        warnings.push_back(std::string("no face has ") + code);
    }
    return warnings;
}

}  // namespace charart
