#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charart/font_library.h"
#include "fonts/font_cache.h"

namespace charart {

class Font;
class Shaper;

// The fonts one conversion draws with: the face asked for, at the size
// asked for, opened on first use and then kept.
class Faces {
public:
    // A face name keeps at most 31 bytes in GBK, cut at a character boundary.
    // `fallbackFiles` draw what `file`'s face lacks (see
    // DrawingOptions::fallbackFiles).
    Faces(FontCache& library, std::string_view faceName, std::optional<FontFile> file, int points, int ppi,
          std::vector<FontFile> fallbackFiles = {});

    const std::string& faceName() const { return faceName_; }
    Font& font();
    // The font for single-byte characters, two of which share a cell. Found
    // only once such a character comes, since finding its faces costs a
    // short run as much as finding the name's.
    Font& halfWidthFont();
    // Shapes clusters and runs in the font's faces.
    Shaper& shaper();
    ~Faces();

private:
    FontCache& library_;
    std::string faceName_;
    std::optional<FontFile> file_;
    std::vector<FontFile> fallbackFiles_;
    int pixelHeight_;
    std::shared_ptr<Font> font_;
    std::shared_ptr<Font> halfWidthFont_;
    std::unique_ptr<Shaper> shaper_;  // goes before the fonts it shapes with
};

}  // namespace charart
