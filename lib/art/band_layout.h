#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string_view>
#include <vector>

#include "art/faces.h"
#include "text/grid.h"

namespace charart {

class Canvas;

// A piece of a band of a horizontal grid, as drawn: a run of a joining
// script or Hebrew (its words and the spaces between them), shaped whole
// and as wide as the face sets it, up to its units' cells, or any other
// unit in a square cell.
struct BandPiece {
    std::string_view text;
    bool run = false;
    // A band never grows past the width its cells were counted for.
    std::size_t units = 1;
    int widest(int pitch) const { return int(std::min<long long>((long long)units * pitch, INT_MAX)); }
};

// A band's pieces in the order typed.
std::vector<BandPiece> bandPieces(const std::vector<GridWalker::Cell>& cells);

// How many pixels a band's pieces take across.
long long bandWidth(Canvas& canvas, const std::vector<BandPiece>& pieces, int pitch);

// The grid's width in pixels: its cells', or, when a band holds a run, its
// widest band's. A run is measured in the faces it is drawn in, so only a
// text with such a run opens them here.
long long gridWidth(const GridLayout& grid, Faces& faces);

}  // namespace charart
