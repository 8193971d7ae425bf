#include "charart/settings.h"
#include "charart/error.h"

#include <cstdlib>
#include <stdexcept>

namespace charart {

const FontEntry& fontEntry(int fontChoice)
{
    if (fontChoice < 0 || fontChoice >= int(kFontTable.size()))
        throw Error(Error::Kind::Usage, "font choice out of range");
    return kFontTable[std::size_t(fontChoice)];
}

const SizeEntry& sizeEntry(int sizeChoice)
{
    if (sizeChoice < 0 || sizeChoice >= int(kSizeTable.size()))
        throw Error(Error::Kind::Usage, "size choice out of range");
    return kSizeTable[std::size_t(sizeChoice)];
}

int pixelCellHeight(int pitch)
{
    return (pitch * 16 + 9) / 18;
}

int characterHeight(int points, int ppi)
{
    const long long product = static_cast<long long>(points) * ppi;
    const long long magnitude = (std::llabs(product) * 2 + 72) / 144;
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

}  // namespace charart
