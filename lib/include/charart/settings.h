#pragma once

#include <array>
#include <string>
#include <string_view>

namespace charart {

struct FontEntry {
    std::string_view faceName;  // the name handed to the font system
    std::string_view itemText;  // what the font choice shows
};

struct SizeEntry {
    std::string_view itemText;
    int points;
    int cellPitch;  // pixels between units, and the width of the sampled strip
};

inline constexpr std::array<FontEntry, 8> kFontTable{{
    {"方正魏碑简体", "A 方正魏碑简体"},
    {"方正行楷简体", "B 方正行楷简体"},
    {"方正行楷繁体", "C 方正行楷繁体"},
    {"方正康体简体", "D 方正康体简体"},
    {"方正大黑简体", "E 方正大黑简体"},
    {"宋体", "F 宋体"},
    {"仿宋", "G 仿宋"},
    {"楷体", "H 楷体"},
}};

inline constexpr std::array<SizeEntry, 4> kSizeTable{{
    {"A 12", 12, 18},
    {"B 16", 16, 22},
    {"C 20", 20, 28},
    {"D 28", 28, 40},
}};

inline constexpr int kDefaultPpi = 96;

// Cells below size A's, given in pixels ("-s 12px"), for art that must be
// narrow, as in a phone's chat. A pixel cell follows no screen resolution:
// its character is drawn pixelCellHeight() pixels tall, in size A's
// proportion of 16 to 18, from the face's bitmap strike where it has one.
inline constexpr int kSmallestPixelCell = 12;
inline constexpr int kLargestPixelCell = 400;
int pixelCellHeight(int pitch);

// Everything one conversion takes from its front end. Text is UTF-8.
struct ConversionInputs {
    std::string text = "墨韵书坊";
    std::string foreground = "■";
    std::string background = "\u3000";
    int fontChoice = 5;
    int sizeChoice = 0;
};

// Choices are always in range in the window; other callers are checked.
const FontEntry& fontEntry(int fontChoice);
const SizeEntry& sizeEntry(int sizeChoice);

// MulDiv(points, ppi, 72): rounded to nearest, halves away from zero.
int characterHeight(int points, int ppi);

}  // namespace charart
