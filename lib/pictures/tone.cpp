#include "pictures/tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace charart {

namespace {

// Luma as Pillow's "L" and --threshold weigh it (Rec. 601), 0 to 255. The
// tone is matched in this gamma-encoded scale, not in linear light: the
// art is judged by eye at a piece a pixel, and the eye's scale is closer
// to the encoded one.
int lumaOf(Colour c)
{
    return int((299u * redOf(c) + 587u * greenOf(c) + 114u * blueOf(c) + 500u) / 1000u);
}

// The nearest level to `value` (0 to 1) among `levels` evenly spaced.
int nearestLevel(float value, int levels)
{
    return std::clamp(int(std::lround(value * float(levels - 1))), 0, levels - 1);
}

struct Spread {
    int dx;
    int dy;
    float share;
};

// Error diffusion, each row in the direction opposite to the one before
// (serpentine), so the error does not pile up on one side into diagonal
// worms. `spread` gives the neighbours for a left-to-right row; a
// right-to-left row mirrors it. Only the rows the error reaches are held,
// so a picture taken at its own size costs a byte a pixel, its levels.
template <std::size_t N>
std::vector<std::uint8_t> diffuse(const Bitmap& picture, int levels, const std::array<Spread, N>& spread)
{
    const int width = picture.width();
    const int height = picture.height();
    constexpr int kRows = 3;  // this row and the two below, as far as any spread reaches
    std::vector<float> error(std::size_t(kRows) * std::size_t(width), 0.0f);
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height));
    const float step = 1.0f / float(levels - 1);
    for (int y = 0; y < height; ++y) {
        float* const rows[kRows] = {&error[std::size_t(y % kRows) * std::size_t(width)],
                                    &error[std::size_t((y + 1) % kRows) * std::size_t(width)],
                                    &error[std::size_t((y + 2) % kRows) * std::size_t(width)]};
        const Colour* row = picture.row(y);
        const bool leftToRight = y % 2 == 0;
        for (int i = 0; i < width; ++i) {
            const int x = leftToRight ? i : width - 1 - i;
            const float value = float(lumaOf(row[x])) / 255.0f + rows[0][x];
            const int level = nearestLevel(value, levels);
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(level);
            const float left = value - float(level) * step;
            for (const Spread& s : spread) {
                const int nx = x + (leftToRight ? s.dx : -s.dx);
                if (nx >= 0 && nx < width && y + s.dy < height)
                    rows[s.dy][nx] += left * s.share;
            }
        }
        std::fill(rows[0], rows[0] + width, 0.0f);
    }
    return out;
}

constexpr std::array<Spread, 4> kFloydSteinberg{{
    {1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16},
}};

// Atkinson's dither passes on only three quarters of the error: light and
// dark areas come out cleaner, at some cost to the middle tones.
constexpr std::array<Spread, 6> kAtkinson{{
    {1, 0, 1.0f / 8}, {2, 0, 1.0f / 8}, {-1, 1, 1.0f / 8}, {0, 1, 1.0f / 8}, {1, 1, 1.0f / 8}, {0, 2, 1.0f / 8},
}};

std::vector<std::uint8_t> ordered(const Bitmap& picture, int levels)
{
    // The 8×8 Bayer index matrix, each entry a rank 0 to 63.
    static constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer{{
        {0, 32, 8, 40, 2, 34, 10, 42},
        {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},
        {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},
        {63, 31, 55, 23, 61, 29, 53, 21},
    }};
    std::vector<std::uint8_t> out(std::size_t(picture.width()) * std::size_t(picture.height()));
    std::size_t i = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const float scaled = float(lumaOf(row[x])) / 255.0f * float(levels - 1);
            const float base = std::floor(scaled);
            const float limit = (float(kBayer[std::size_t(y & 7)][std::size_t(x & 7)]) + 0.5f) / 64.0f;
            out[i++] = std::uint8_t(std::min(levels - 1, int(base) + (scaled - base > limit ? 1 : 0)));
        }
    }
    return out;
}

std::vector<std::uint8_t> cut(const Bitmap& picture, int levels)
{
    const int threshold = otsuThreshold(picture);
    std::vector<std::uint8_t> out(std::size_t(picture.width()) * std::size_t(picture.height()));
    std::size_t i = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            out[i++] = lumaOf(row[x]) <= threshold ? 0 : std::uint8_t(levels - 1);
    }
    return out;
}

// Otsu's threshold over a histogram: the cut that parts it into two
// classes of the greatest variance between them; -1 when every count is
// in one bin.
int otsuOf(const std::vector<double>& histogram)
{
    double total = 0;
    double sum = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        total += histogram[i];
        sum += double(i) * histogram[i];
    }
    double below = 0;
    double belowSum = 0;
    double best = 0;
    int threshold = -1;
    for (std::size_t t = 0; t + 1 < histogram.size(); ++t) {
        below += histogram[t];
        belowSum += double(t) * histogram[t];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double difference = belowSum / below - (sum - belowSum) / above;
        const double between = below * above * difference * difference;
        if (between > best) {
            best = between;
            threshold = int(t);
        }
    }
    return threshold;
}

// Line art as Canny finds it: the picture smoothed a little, Sobel's
// gradient, only the ridge of each edge kept (a line one piece thick),
// then edges above a high threshold and those joined to them above a low
// one. The high threshold is Otsu's over the gradient's magnitudes, which
// parts the edges from the flat areas whatever the picture's contrast; a
// floor keeps the noise of a flat picture from being drawn.
std::vector<std::uint8_t> outline(const Bitmap& picture, int levels)
{
    const int width = picture.width();
    const int height = picture.height();
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const auto lumaAt = [&](int x, int y) {
        return float(lumaOf(picture.row(std::clamp(y, 0, height - 1))[std::clamp(x, 0, width - 1)])) / 255.0f;
    };
    const auto at = [&](const std::vector<float>& plane, int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return plane[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    };
    // A 3×3 binomial blur: at a piece a pixel, Canny's usual Gaussian
    // would wipe out the features worth drawing.
    std::vector<float> smooth(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    s += lumaAt(x + dx, y + dy) * float((2 - std::abs(dx)) * (2 - std::abs(dy)));
            smooth[std::size_t(y) * std::size_t(width) + std::size_t(x)] = s / 16.0f;
        }
    std::vector<float> magnitude(count);
    std::vector<std::uint8_t> direction(count);
    float strongest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = [&](int dx, int dy) { return at(smooth, x + dx, y + dy); };
            const float gx = p(1, -1) + 2 * p(1, 0) + p(1, 1) - p(-1, -1) - 2 * p(-1, 0) - p(-1, 1);
            const float gy = p(-1, 1) + 2 * p(0, 1) + p(1, 1) - p(-1, -1) - 2 * p(0, -1) - p(1, -1);
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            magnitude[i] = std::hypot(gx, gy);
            strongest = std::max(strongest, magnitude[i]);
            // The gradient's direction in four sectors: 0°, 45°, 90°, 135°.
            const float angle = std::atan2(gy, gx);
            direction[i] = std::uint8_t(int(std::lround(angle / float(M_PI / 4))) & 3);
        }

    // Ridges: a pixel at least as strong as both neighbours across the edge.
    static constexpr std::array<std::array<int, 2>, 4> kAcross{{{1, 0}, {1, 1}, {0, 1}, {-1, 1}}};
    // The smoothed picture is done with; its room holds the ridges.
    std::vector<float> ridge = std::move(smooth);
    std::fill(ridge.begin(), ridge.end(), 0.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const auto [dx, dy] = kAcross[direction[i]];
            const float m = magnitude[i];
            if (m >= at(magnitude, x + dx, y + dy) && m > at(magnitude, x - dx, y - dy))
                ridge[i] = m;
        }

    // The gradient of a full step from black to white is 4 at most; below
    // a tenth of that is texture and noise.
    constexpr float kFloor = 0.4f;
    constexpr float kHighShare = 0.5f;
    std::vector<std::uint8_t> out(count, std::uint8_t(levels - 1));
    if (strongest < kFloor)
        return out;
    std::vector<double> histogram(256, 0.0);
    for (float m : ridge)
        if (m > 0)
            histogram[std::size_t(std::lround(m / strongest * 255.0f))] += 1;
    const int otsu = otsuOf(histogram);
    const float high = std::max(kFloor, (otsu < 0 ? strongest : float(otsu + 1) / 255.0f * strongest) * kHighShare);
    const float low = high / 2;

    std::deque<std::size_t> reached;
    for (std::size_t i = 0; i < ridge.size(); ++i)
        if (ridge[i] >= high) {
            out[i] = 0;
            reached.push_back(i);
        }
    while (!reached.empty()) {
        const std::size_t i = reached.front();
        reached.pop_front();
        const int x = int(i % std::size_t(width));
        const int y = int(i / std::size_t(width));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                const std::size_t n = std::size_t(ny) * std::size_t(width) + std::size_t(nx);
                if (out[n] != 0 && ridge[n] >= low) {
                    out[n] = 0;
                    reached.push_back(n);
                }
            }
    }
    return out;
}

// The share of `total` that the `most` largest of `counts` hold.
double commonestShare(std::vector<std::size_t> counts, std::size_t most, std::size_t total)
{
    most = std::min(most, counts.size());
    std::partial_sort(counts.begin(), counts.begin() + std::ptrdiff_t(most), counts.end(), std::greater<>());
    std::size_t covered = 0;
    for (std::size_t i = 0; i < most; ++i)
        covered += counts[i];
    return total == 0 ? 1.0 : double(covered) / double(total);
}

std::vector<std::uint8_t> nearPaper(const Bitmap& picture, int levels, Colour paper)
{
    const auto near = [](int a, int b) { return std::abs(a - b) <= kNearPaper; };
    std::vector<std::uint8_t> out(std::size_t(picture.width()) * std::size_t(picture.height()));
    std::size_t i = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const Colour c = row[x];
            const bool isPaper = near(redOf(c), redOf(paper)) && near(greenOf(c), greenOf(paper)) &&
                                 near(blueOf(c), blueOf(paper));
            out[i++] = isPaper ? std::uint8_t(levels - 1) : 0;
        }
    }
    return out;
}

// The luma levels below which `share` of the picture lies, and above
// which `share` lies.
std::pair<int, int> lumaSpan(const Bitmap& picture, double share)
{
    std::array<std::size_t, 256> histogram{};
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            ++histogram[std::size_t(lumaOf(row[x]))];
    }
    const double total = double(picture.width()) * double(picture.height());
    const double clipped = total * share;
    int low = 0;
    for (double below = 0; low < 255 && below + double(histogram[std::size_t(low)]) <= clipped; ++low)
        below += double(histogram[std::size_t(low)]);
    int high = 255;
    for (double above = 0; high > 0 && above + double(histogram[std::size_t(high)]) <= clipped; --high)
        above += double(histogram[std::size_t(high)]);
    return {low, high};
}

}  // namespace

bool isFlatPicture(const Bitmap& picture)
{
    // A channel's top five bits: a flat colour blurred by JPEG's noise
    // stays within one band, or two at a band's edge, while a photograph's
    // grain and light spread it over many, even in fog.
    constexpr Colour kColourBands = 0x00F8F8F8;
    if (picture.empty())
        return true;
    constexpr int kSide = 256;
    const int stepX = std::max(1, picture.width() / kSide);
    const int stepY = std::max(1, picture.height() / kSide);
    std::vector<Colour> seen;
    std::vector<std::size_t> lumaCounts(256, 0);
    for (int y = stepY / 2; y < picture.height(); y += stepY) {
        const Colour* row = picture.row(y);
        for (int x = stepX / 2; x < picture.width(); x += stepX) {
            seen.push_back(row[x] & kColourBands);
            ++lumaCounts[std::size_t(lumaOf(row[x]))];
        }
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < seen.size();) {
        std::size_t j = i;
        while (j < seen.size() && seen[j] == seen[i])
            ++j;
        counts.push_back(j - i);
        i = j;
    }
    constexpr std::size_t kColours = 16;
    if (commonestShare(counts, kColours, seen.size()) < 0.85)
        return false;
    // A grey picture has at most 32 such colours, so its colours say
    // nothing: its tones do. A flat one's stand at a few exact levels,
    // with its antialiased edges and JPEG's noise spread thinly between;
    // a photograph's, fog's included, spread over a run of levels with
    // none much commoner than its neighbours. Screenshots of text saved
    // at JPEG's quality 30 keep 74 % in their 16 commonest levels, a grey
    // photograph of fog 58 %, most photographs 25 % or less.
    if (commonestShare(lumaCounts, kColours, seen.size()) < 0.70)
        return false;
    // A photograph on a ground of one level (an x-ray on black, a studio
    // shot on white) passes that on its ground alone, so what is not
    // ground must stand at a few levels too: a third of it in the next 15
    // levels. Text keeps 37 % and more there, a grey photograph on black
    // 30 % and less.
    const auto ground = std::max_element(lumaCounts.begin(), lumaCounts.end());
    const std::size_t rest = seen.size() - *ground;
    *ground = 0;
    return rest == 0 || commonestShare(lumaCounts, kColours - 1, rest) * 3 >= 1;
}

ToneMethod resolveTone(ToneMethod method, const Bitmap& picture, bool keepsColours)
{
    if (method != ToneMethod::Automatic)
        return method;
    if (!isFlatPicture(picture))
        return ToneMethod::FloydSteinberg;
    return keepsColours ? ToneMethod::NearPaper : ToneMethod::Cut;
}

std::optional<ToneTable> toneTable(const Bitmap& picture, const ToneAdjustment& adjustment, bool photograph)
{
    const bool stretch = adjustment.stretch.value_or(photograph && kAutomaticLevels);
    if (picture.empty() || (!stretch && adjustment.none()))
        return std::nullopt;
    double low = 0;
    double high = 255;
    if (stretch) {
        const auto [darkest, lightest] = lumaSpan(picture, kLevelsClip);
        // A picture of one tone has no range to stretch.
        if (lightest > darkest) {
            low = darkest;
            high = lightest;
        }
    }
    const double c = adjustment.contrast;
    // Contrast at its most is a cut at the middle: an unbounded spread.
    const bool cut = c >= kMostContrast;
    const double contrast = c <= 0 ? (100 + c) / 100 : cut ? 1 : 100 / (100 - c);
    ToneTable table{};
    for (int v = 0; v < 256; ++v) {
        double t = std::clamp((double(v) - low) / (high - low), 0.0, 1.0);
        t = cut ? (t > 0.5 ? 1.0 : 0.0) : (t - 0.5) * contrast + 0.5;
        t = std::clamp(t + adjustment.brightness / 100.0, 0.0, 1.0);
        t = std::pow(t, 1 / adjustment.gamma);
        table[std::size_t(v)] = std::uint8_t(std::lround(t * 255));
    }
    return table;
}

void applyToneTable(Bitmap& picture, const ToneTable& table)
{
    for (int y = 0; y < picture.height(); ++y) {
        Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const Colour p = row[x];
            row[x] = makeColour(table[redOf(p)], table[greenOf(p)], table[blueOf(p)]);
        }
    }
}

int otsuThreshold(const Bitmap& picture)
{
    std::vector<double> histogram(256, 0.0);
    for (int y = 0; y < picture.height(); ++y) {
        const Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            histogram[std::size_t(lumaOf(row[x]))] += 1;
    }
    const int threshold = otsuOf(histogram);
    return threshold < 0 ? 127 : threshold;
}

std::vector<std::uint8_t> toneLevels(const Bitmap& picture, ToneMethod method, int levels, Colour paper)
{
    if (picture.empty())
        return {};
    switch (method) {
    case ToneMethod::FloydSteinberg:
        return diffuse(picture, levels, kFloydSteinberg);
    case ToneMethod::Atkinson:
        return diffuse(picture, levels, kAtkinson);
    case ToneMethod::Ordered:
        return ordered(picture, levels);
    case ToneMethod::Outline:
        return outline(picture, levels);
    case ToneMethod::NearPaper:
        return nearPaper(picture, levels, paper);
    case ToneMethod::Keep:
    case ToneMethod::Automatic:
    case ToneMethod::Cut:
        break;
    }
    return cut(picture, levels);
}

void applyTone(Bitmap& picture, ToneMethod method, bool invert, int levels, Colour paperColour)
{
    constexpr Colour kNearWhite = makeColour(254, 254, 254);
    const int paper = levels - 1;
    std::vector<std::uint8_t> level;
    if (method == ToneMethod::Keep) {
        level.reserve(std::size_t(picture.width()) * std::size_t(picture.height()));
        for (int y = 0; y < picture.height(); ++y) {
            const Colour* row = picture.row(y);
            for (int x = 0; x < picture.width(); ++x)
                level.push_back(row[x] == kWhite ? std::uint8_t(paper) : 0);
        }
    } else {
        level = toneLevels(picture, method, levels, paperColour);
    }
    std::size_t i = 0;
    for (int y = 0; y < picture.height(); ++y) {
        Colour* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int l = invert ? paper - level[i] : level[i];
            ++i;
            if (l == paper)
                row[x] = kWhite;
            else if (l == 0)
                row[x] = row[x] == kWhite ? kNearWhite : row[x];
            else
                row[x] = row[x] | Colour(l) << 24;
        }
    }
}

}  // namespace charart
