#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "charart/bitmap.h"

namespace charart {

// Copies `count` bits, starting at bit `from` of `src`, onto the bits
// starting at bit `to` of `dst` by OR: eight bits a byte, least significant
// first. Both sides must have 8 readable bytes past the last bit used.
inline void orBits(std::uint8_t* dst, long long to, const std::uint8_t* src, long long from, long long count)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Up to 56 bits a step: shifted into place they still fit one word.
        while (count > 0) {
            const int n = int(std::min<long long>(count, 56));
            std::uint64_t chunk;
            std::memcpy(&chunk, src + (from >> 3), 8);
            chunk = (chunk >> (from & 7)) & ((std::uint64_t(1) << n) - 1);
            std::uint64_t word;
            std::memcpy(&word, dst + (to >> 3), 8);
            word |= chunk << (to & 7);
            std::memcpy(dst + (to >> 3), &word, 8);
            from += n;
            to += n;
            count -= n;
        }
    } else {
        for (long long i = 0; i < count; ++i)
            if ((src[(from + i) >> 3] >> ((from + i) & 7)) & 1)
                dst[(to + i) >> 3] |= std::uint8_t(1u << ((to + i) & 7));
    }
}

// Clears bits [from, to) of `bits`.
inline void clearBits(std::uint8_t* bits, long long from, long long to)
{
    if (from >= to)
        return;
    const long long firstByte = from >> 3;
    const long long lastByte = (to - 1) >> 3;
    const auto keepBelow = std::uint8_t((1u << (from & 7)) - 1);
    const auto keepAbove = std::uint8_t(~((2u << ((to - 1) & 7)) - 1));
    if (firstByte == lastByte) {
        bits[firstByte] &= std::uint8_t(keepBelow | keepAbove);
        return;
    }
    bits[firstByte] &= keepBelow;
    std::memset(bits + firstByte + 1, 0, std::size_t(lastByte - firstByte - 1));
    bits[lastByte] &= keepAbove;
}

// Sets bits [from, to) of `bits`.
inline void setBits(std::uint8_t* bits, long long from, long long to)
{
    if (from >= to)
        return;
    const long long firstByte = from >> 3;
    const long long lastByte = (to - 1) >> 3;
    const auto fromBit = std::uint8_t(~((1u << (from & 7)) - 1));
    const auto toBit = std::uint8_t((2u << ((to - 1) & 7)) - 1);
    if (firstByte == lastByte) {
        bits[firstByte] |= std::uint8_t(fromBit & toBit);
        return;
    }
    bits[firstByte] |= fromBit;
    std::memset(bits + firstByte + 1, 0xFF, std::size_t(lastByte - firstByte - 1));
    bits[lastByte] |= toBit;
}

// Writes bits [0, count) of `bits` from `pixels`: a pixel of exactly white
// is blank, any other ink. Whole bytes are judged at a time.
inline void packInk(const Colour* pixels, long long count, std::uint8_t* bits)
{
    long long x = 0;
    for (; x + 8 <= count; x += 8) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k)
            byte |= unsigned(pixels[x + k] != kWhite) << k;
        bits[x >> 3] = std::uint8_t(byte);
    }
    for (; x < count; ++x) {
        const auto bit = std::uint8_t(1u << (x & 7));
        bits[x >> 3] = pixels[x] != kWhite ? std::uint8_t(bits[x >> 3] | bit) : std::uint8_t(bits[x >> 3] & ~bit);
    }
}

// Rows of pixels that are ink or blank, a bit each: the blank surface,
// where every pixel is white or the ink colour, a few rows at a time. Each
// row is a whole number of words with at least one spare word, so bits are
// read and written a word at a time; bits past the width stay clear.
class InkBand {
public:
    InkBand() = default;
    InkBand(long long width, int height)
        : width_(width), height_(height), stride_(std::size_t((width + 63) / 64 + 1) * 8),
          bits_(stride_ * std::size_t(height), 0)
    {
    }

    long long width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t* row(int y) { return bits_.data() + std::size_t(y) * stride_; }
    const std::uint8_t* row(int y) const { return bits_.data() + std::size_t(y) * stride_; }

    // Moves rows [from, height) up to the top and clears the rest.
    void slide(int from)
    {
        const std::size_t kept = std::size_t(height_ - from) * stride_;
        std::memmove(bits_.data(), bits_.data() + std::size_t(from) * stride_, kept);
        std::memset(bits_.data() + kept, 0, bits_.size() - kept);
    }

private:
    long long width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 8;
    std::vector<std::uint8_t> bits_;
};

}  // namespace charart
