#pragma once

#include <cstdint>
#include <vector>

#include "charart/rows.h"

namespace charart {

// Turns rows of pieces into rows of braille characters (--dots): each
// character holds two pieces across and four down as its eight dots, a
// raised dot where the piece is ink, so the art keeps eight times the
// detail of a piece a character. A character's colour is the mean of its
// raised dots' colours (black where they have none, outside a picture).
class BrailleRows final : public RowSink {
public:
    explicit BrailleRows(RowSink& out) : out_(out) {}
    void row(const MaskRow& row) override;
    // Hands out the last characters when the rows ran out partway through
    // them: the missing dots are not raised.
    void finish();

private:
    void handOut();

    RowSink& out_;
    int filled_ = 0;  // rows of dots gathered for the characters in hand
    long long characters_ = 0;
    std::vector<std::uint8_t> dots_;
    std::vector<std::uint8_t> bits_;
    std::vector<Colour> colours_;
    // Each character's raised dots' colours, added up: red, green, blue
    // and how many.
    std::vector<std::uint32_t> sums_;
};

}  // namespace charart
