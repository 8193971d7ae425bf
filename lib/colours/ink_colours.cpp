#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "charart/colours.h"
#include "charart/error.h"

namespace charart {

namespace {

// Red, orange, yellow, green, blue, indigo, violet.
const std::vector<Colour> kRainbow{makeColour(0xff, 0x00, 0x00), makeColour(0xff, 0x7f, 0x00),
                                   makeColour(0xff, 0xff, 0x00), makeColour(0x00, 0xff, 0x00),
                                   makeColour(0x00, 0x00, 0xff), makeColour(0x4b, 0x00, 0x82),
                                   makeColour(0x94, 0x00, 0xd3)};

// Keywords are ASCII and, like the colour names, take any case.
bool isKeyword(std::string_view text, std::string_view keyword)
{
    return text.size() == keyword.size() && std::equal(text.begin(), text.end(), keyword.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

}  // namespace

InkColours inkColoursNamed(std::string_view text, std::string_view option, bool pictureHeld)
{
    const std::string choices = pictureHeld ? "a CSS colour name or #rrggbb, a comma-separated list of them, "
                                              "rainbow, picture or glyph"
                                            : "a CSS colour name or #rrggbb, a comma-separated list of them, "
                                              "rainbow or glyph";
    InkColours colours;
    if (isKeyword(text, "picture")) {
        if (!pictureHeld)
            throw Error(Error::Kind::Usage, "invalid " + std::string(option) + " colour '" + std::string(text) +
                                                "': there is no picture to take the colours of (charart-cli -b "
                                                "FILE --ink picture has one); use " + choices);
        colours.fromPicture = true;
        return colours;
    }
    if (isKeyword(text, "glyph")) {
        colours.fromGlyphs = true;
        return colours;
    }
    if (isKeyword(text, "rainbow")) {
        colours.stops = kRainbow;
        return colours;
    }
    colours.stops.clear();
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view name = text.substr(start, comma - start);
        const std::optional<Colour> colour = colourNamed(name);
        // The whole value is quoted: a piece of it ("rgb(1" of
        // "rgb(1,2,3)") is not what the user wrote.
        if (!colour)
            throw Error(Error::Kind::Usage,
                        "invalid " + std::string(option) + " colour '" + std::string(text) + "': use " + choices);
        colours.stops.push_back(*colour);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return colours;
}

Colour colourNamed(std::string_view text, std::string_view option)
{
    if (const std::optional<Colour> colour = colourNamed(text))
        return *colour;
    throw Error(Error::Kind::Usage, "invalid " + std::string(option) + " colour '" + std::string(text) +
                                        "': use a CSS colour name or #rrggbb");
}

GradientDirection gradientNamed(std::string_view text, std::string_view option)
{
    for (const GradientEntry& entry : kGradientTable)
        if (isKeyword(text, entry.name))
            return entry.direction;
    throw Error(Error::Kind::Usage,
                "invalid " + std::string(option) + " '" + std::string(text) + "': use horizontal, vertical or diagonal");
}

int nearestPaletteIndex(Colour colour)
{
    static constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};
    const int channels[3] = {redOf(colour), greenOf(colour), blueOf(colour)};
    const auto distance = [&](int r, int g, int b) {
        return (r - channels[0]) * (r - channels[0]) + (g - channels[1]) * (g - channels[1]) +
               (b - channels[2]) * (b - channels[2]);
    };
    // The cube's nearest colour is each channel's nearest level.
    int cube[3];
    for (int i = 0; i < 3; ++i) {
        const auto nearer = [&](int a, int b) { return std::abs(a - channels[i]) < std::abs(b - channels[i]); };
        cube[i] = int(std::min_element(kCubeLevels.begin(), kCubeLevels.end(), nearer) - kCubeLevels.begin());
    }
    int best = 16 + 36 * cube[0] + 6 * cube[1] + cube[2];
    int bestDistance = distance(kCubeLevels[cube[0]], kCubeLevels[cube[1]], kCubeLevels[cube[2]]);
    for (int step = 0; step < 24; ++step) {
        const int grey = 8 + 10 * step;
        if (const int d = distance(grey, grey, grey); d < bestDistance) {
            bestDistance = d;
            best = 232 + step;
        }
    }
    return best;
}

InkPainter::InkPainter(const InkColours& colours, ArtSize size) : colours_(colours), size_(size)
{
    if (colours_.stops.empty())
        colours_.stops.push_back(kBlack);
}

Colour InkPainter::along(double position) const
{
    const std::vector<Colour>& stops = colours_.stops;
    const double scaled = std::clamp(position, 0.0, 1.0) * double(stops.size() - 1);
    const std::size_t first = std::min(std::size_t(scaled), stops.size() - 2);
    const double part = scaled - double(first);
    const Colour a = stops[first];
    const Colour b = stops[first + 1];
    const auto mix = [part](std::uint8_t from, std::uint8_t to) {
        return std::uint8_t(std::lround(double(from) + (double(to) - double(from)) * part));
    };
    return makeColour(mix(redOf(a), redOf(b)), mix(greenOf(a), greenOf(b)), mix(blueOf(a), blueOf(b)));
}

Colour InkPainter::at(long long x, long long y, const MaskRow& row) const
{
    if (colours_.fromPicture || colours_.fromGlyphs) {
        // Outside the picture there is no colour to take.
        const Colour under = row.colourAt(x);
        return under == kInvalidColour ? kBlack : under;
    }
    if (colours_.stops.size() == 1)
        return colours_.stops.front();
    const auto fraction = [](long long at, long long count) {
        return count > 1 ? double(at) / double(count - 1) : 0.0;
    };
    switch (colours_.direction) {
    case GradientDirection::Vertical: return along(fraction(y, size_.rows));
    case GradientDirection::Diagonal:
        return along(fraction(x + y, size_.pieces + size_.rows - 1));
    case GradientDirection::Horizontal: break;
    }
    return along(fraction(x, size_.pieces));
}

}  // namespace charart
