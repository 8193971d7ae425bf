#include "art/band_layout.h"

#include <algorithm>

#include "art/canvas.h"
#include "fonts/shaping.h"
#include "pictures/ink_band.h"
#include "text/bidi.h"
#include "text/clusters.h"
#include "text/units.h"

namespace charart {

namespace {

// A cluster cut for its length is drawn apart, so no run grows with it.
int scriptOf(std::string_view unit)
{
    std::size_t pos = 0;
    return unit.empty() || fillsLongestCluster(unit) ? 0 : runScript(nextCodePoint(unit, pos));
}

bool anyRun(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();)
        if (drawnAsRun(nextCodePoint(text, pos)))
            return true;
    return false;
}

}  // namespace

std::vector<BandPiece> bandPieces(const std::vector<GridWalker::Cell>& cells)
{
    // The units of the words of a script drawn as runs, and the spaces
    // between two words of one such script.
    std::vector<int> script(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        script[i] = scriptOf(cells[i].unit);
    for (std::size_t i = 1; i + 1 < cells.size(); ++i)
        if (script[i - 1] != 0 && script[i - 1] == script[i + 1] &&
            cells[i].unit.find_first_not_of(' ') == std::string_view::npos)
            script[i] = script[i - 1];
    // A run is shaped in one direction, so it ends where the line's
    // direction changes, as at a comma that ends a right-to-left word in a
    // left-to-right line.
    std::vector<bool> rightToLeft;
    if (std::any_of(script.begin(), script.end(), [](int s) { return s != 0; })) {
        std::vector<std::string_view> units;
        units.reserve(cells.size());
        for (const GridWalker::Cell& cell : cells)
            units.push_back(cell.unit);
        rightToLeft = visualOrder(units).rightToLeft;
    }
    const auto sameWay = [&](std::size_t a, std::size_t b) {
        return rightToLeft.empty() || rightToLeft[a] == rightToLeft[b];
    };
    std::vector<BandPiece> pieces;
    pieces.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size();) {
        std::size_t end = i + 1;
        while (script[i] != 0 && end < cells.size() && script[end] == script[i] && sameWay(i, end))
            ++end;
        const std::string_view first = cells[i].unit;
        const std::string_view last = cells[end - 1].unit;
        pieces.push_back({std::string_view(first.data(), std::size_t(last.data() + last.size() - first.data())),
                          script[i] != 0, end - i});
        i = end;
    }
    return pieces;
}

long long bandWidth(Canvas& canvas, const std::vector<BandPiece>& pieces, int pitch)
{
    long long width = 0;
    for (const BandPiece& piece : pieces)
        width += piece.run ? canvas.runLayout(piece.text, piece.widest(pitch)).width : pitch;
    return width;
}

long long gridWidth(const GridLayout& grid, Faces& faces)
{
    const long long cells = grid.columns() * grid.pitch();
    if (!grid.options().horizontal || !anyRun(grid.text()))
        return cells;
    InkBand nowhere;
    Canvas canvas(nowhere, faces);
    GridWalker walker(grid);
    std::vector<GridWalker::Cell> band;
    long long widest = 0;
    while (walker.next(band))
        widest = std::max(widest, bandWidth(canvas, bandPieces(band), grid.pitch()));
    return widest;
}

}  // namespace charart
