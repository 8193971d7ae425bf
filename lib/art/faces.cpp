#include "art/faces.h"

#include <algorithm>
#include <cstdlib>

#include "charart/settings.h"
#include "fonts/font.h"
#include "fonts/shaping.h"
#include "text/units.h"

namespace charart {

namespace {

constexpr int kMaxFaceNameBytes = 31;

std::string keptFaceName(std::string_view name)
{
    std::size_t pos = 0;
    int bytes = 0;
    while (pos < name.size()) {
        std::size_t next = pos;
        bytes += gbkByteWidth(nextCodePoint(name, next));
        if (bytes > kMaxFaceNameBytes)
            break;
        pos = next;
    }
    return std::string(name.substr(0, pos));
}

}  // namespace

Faces::Faces(FontCache& library, std::string_view faceName, std::optional<FontFile> file, int points, int ppi,
             std::vector<FontFile> fallbackFiles)
    : library_(library),
      faceName_(keptFaceName(faceName)),
      file_(std::move(file)),
      fallbackFiles_(std::move(fallbackFiles)),
      pixelHeight_(std::max(1, std::abs(characterHeight(points, ppi))))
{
}

Font& Faces::font()
{
    if (!font_)
        font_ = file_ ? library_.font(*file_, pixelHeight_, fallbackFiles_) : library_.font(faceName_, pixelHeight_);
    return *font_;
}

Faces::~Faces() = default;

Shaper& Faces::shaper()
{
    if (!shaper_)
        shaper_ = std::make_unique<Shaper>(font());
    return *shaper_;
}

Font& Faces::halfWidthFont()
{
    if (!halfWidthFont_) {
        Font& whole = font();
        halfWidthFont_ = file_ ? font_ : library_.halfWidthFont(faceName_, whole.pixelHeight());
    }
    return *halfWidthFont_;
}

}  // namespace charart
