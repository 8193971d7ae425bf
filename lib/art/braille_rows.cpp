#include "art/braille_rows.h"

#include <algorithm>

namespace charart {

namespace {

// The dot a piece raises, by its place in the character: Unicode numbers
// the first three rows' dots down each column (1 2 3, then 4 5 6) and the
// fourth row's after them (7, 8).
constexpr std::uint8_t kDot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

}  // namespace

void BrailleRows::row(const MaskRow& row)
{
    if (filled_ == 0) {
        characters_ = (row.pieces() + 1) / 2;
        const auto count = std::size_t(characters_);
        dots_.assign(count, 0);
        sums_.assign(4 * count, 0);
    }
    const long long pieces = row.pieces();
    for (long long x = 0; x < pieces; ++x) {
        if (!row.ink(x))
            continue;
        const auto c = std::size_t(x / 2);
        dots_[c] |= kDot[filled_][x % 2];
        const Colour colour = row.colourAt(x);
        if (colour == kInvalidColour)
            continue;
        std::uint32_t* sum = &sums_[4 * c];
        sum[0] += redOf(colour);
        sum[1] += greenOf(colour);
        sum[2] += blueOf(colour);
        ++sum[3];
    }
    if (++filled_ == 4)
        handOut();
}

void BrailleRows::finish()
{
    if (filled_ > 0)
        handOut();
}

void BrailleRows::handOut()
{
    const auto count = std::size_t(characters_);
    bits_.assign((count + 7) / 8, 0);
    colours_.assign(count, kWhite);
    for (std::size_t c = 0; c < count; ++c) {
        if (dots_[c] == 0)
            continue;
        bits_[c / 8] |= std::uint8_t(1u << (c % 8));
        const std::uint32_t* sum = &sums_[4 * c];
        const std::uint32_t n = sum[3];
        colours_[c] = n == 0 ? kBlack
                             : makeColour(std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
                                          std::uint8_t((sum[2] + n / 2) / n));
    }
    out_.row(MaskRow(bits_.data(), characters_, colours_.data(), dots_.data()));
    filled_ = 0;
}

}  // namespace charart
