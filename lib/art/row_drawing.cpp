#include "art/row_drawing.h"

#include <string>
#include <string_view>

#include "art/band_layout.h"
#include "text/bidi.h"

namespace charart {

void drawCells(Canvas& canvas, const std::vector<GridWalker::Cell>& cells, long long top, int pitch,
               bool horizontal)
{
    if (!horizontal) {
        for (const GridWalker::Cell& cell : cells)
            canvas.textOut(cell.column * pitch, top, cell.unit);
        return;
    }
    const std::vector<BandPiece> pieces = bandPieces(cells);
    std::vector<std::string_view> texts;
    texts.reserve(pieces.size());
    for (const BandPiece& piece : pieces)
        texts.push_back(piece.text);
    // A run's characters share one level, so a run moves as a whole; its
    // own direction is the shaper's to find.
    const VisualOrder visual = visualOrder(texts);
    long long x = 0;
    for (const std::size_t index : visual.order) {
        const BandPiece& piece = pieces[index];
        if (piece.run) {
            const TextLayout layout = canvas.runLayout(piece.text, piece.widest(pitch));
            canvas.textOut(x, top, layout);
            x += layout.width;
            continue;
        }
        if (!visual.rightToLeft.empty() && visual.rightToLeft[index])
            canvas.textOut(x, top, shownRightToLeft(piece.text));
        else
            canvas.textOut(x, top, piece.text);
        x += pitch;
    }
}

}  // namespace charart
