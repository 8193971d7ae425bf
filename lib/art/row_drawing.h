#pragma once

#include <vector>

#include "art/canvas.h"
#include "text/grid.h"

namespace charart {

// Draws one row of cells, each unit at its cell's top-left corner. A band
// of a horizontal grid is a line as the reader sees it: its units in the
// bidirectional algorithm's visual order, and each run of a joining script
// or Hebrew (its words and the spaces between them) shaped whole, across the
// cells its clusters take, so its letters join and sit as the face spaces
// them.
void drawCells(Canvas& canvas, const std::vector<GridWalker::Cell>& cells, long long top, int pitch,
               bool horizontal);

}  // namespace charart
