#pragma once

#include <vector>

#include "art/canvas.h"
#include "text/grid.h"

namespace charart {

// Draws one row of cells, each unit at its cell's top-left corner. A band
// of a horizontal grid is a line as the reader sees it: its pieces (see
// BandPiece) in the bidirectional algorithm's visual order, each after the
// one before, a run as wide as its shaped advance, so its letters join and
// sit as the face spaces them; a unit that runs right to left shows as
// such (see shownRightToLeft).
void drawCells(Canvas& canvas, const std::vector<GridWalker::Cell>& cells, long long top, int pitch,
               bool horizontal);

}  // namespace charart
