#include "art/row_drawing.h"

#include <string_view>

#include "fonts/shaping.h"
#include "text/bidi.h"
#include "text/units.h"

namespace charart {

namespace {

int scriptOf(std::string_view unit)
{
    std::size_t pos = 0;
    return unit.empty() ? 0 : runScript(nextCodePoint(unit, pos));
}

}  // namespace

void drawCells(Canvas& canvas, const std::vector<GridWalker::Cell>& cells, long long top, int pitch,
               bool horizontal)
{
    if (!horizontal) {
        for (const GridWalker::Cell& cell : cells)
            canvas.textOut(cell.column * pitch, top, cell.unit);
        return;
    }
    std::vector<std::string_view> units;
    units.reserve(cells.size());
    for (const GridWalker::Cell& cell : cells)
        units.push_back(cell.unit);
    const std::vector<std::size_t> order = visualOrder(units);
    // The units of the words of a script drawn as runs, and the spaces
    // between two words of one such script.
    std::vector<int> script(units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        script[i] = scriptOf(units[i]);
    for (std::size_t i = 1; i + 1 < units.size(); ++i)
        if (script[i - 1] != 0 && script[i - 1] == script[i + 1] &&
            units[i].find_first_not_of(' ') == std::string_view::npos)
            script[i] = script[i - 1];
    for (std::size_t k = 0; k < order.size();) {
        const std::string_view unit = units[order[k]];
        // Neighbours on screen that are neighbours in the text, too, in such
        // a script: one run, whichever way it goes, shaped whole.
        std::size_t end = k + 1;
        if (script[order[k]] != 0) {
            while (end < order.size() && script[order[end]] == script[order[k]] &&
                   (end == k + 1 ? order[end] + 1 == order[k] || order[end] == order[k] + 1
                                 : order[end] + order[end - 2] == 2 * order[end - 1]))
                ++end;
        }
        const long long x = cells[k].column * pitch;
        if (end - k == 1) {
            canvas.textOut(x, top, unit);
        } else {
            const std::string_view first = units[std::min(order[k], order[end - 1])];
            const std::string_view last = units[std::max(order[k], order[end - 1])];
            const std::string_view word(first.data(), std::size_t(last.data() + last.size() - first.data()));
            canvas.textOut(x, top, canvas.runLayout(word, int(end - k) * pitch));
        }
        k = end;
    }
}

}  // namespace charart
