#include "text/grid.h"

#include <algorithm>
#include <climits>

namespace charart {

namespace {

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

}  // namespace

LineCursor::LineCursor(std::string_view text, bool split) : rest_(text), split_(split)
{
    if (split_)
        while (!rest_.empty() && isLineBreak(rest_.back()))
            rest_.remove_suffix(1);
    done_ = rest_.empty();
}

bool LineCursor::next(std::string_view& line)
{
    if (done_)
        return false;
    const std::size_t end = split_ ? rest_.find_first_of("\r\n") : std::string_view::npos;
    if (end == std::string_view::npos) {
        line = rest_;
        done_ = true;
        return true;
    }
    line = rest_.substr(0, end);
    const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
    rest_.remove_prefix(end + (crlf ? 2 : 1));
    return true;
}

GridLayout::GridLayout(std::string_view text, const GridOptions& options, int pitch)
    : text_(text), options_(options), pitch_(pitch), across_(LLONG_MAX)
{
    if (options_.width > 0 && options_.pieceColumns > 0)
        across_ = std::max(1LL, options_.width / ((long long)pitch_ * options_.pieceColumns));

    long long lines = 0;
    long long longest = 0;
    long long bands = 0;
    LineCursor cursor(text_, options_.splitLines);
    for (std::string_view line; cursor.next(line); ++lines) {
        const long long units = (long long)countUnits(line);
        longest = std::max(longest, units);
        bands += units == 0 ? 1 : (units - 1) / across_ + 1;
    }
    if (options_.horizontal) {
        columns_ = std::min(longest, across_);
        rows_ = bands;
    } else {
        columns_ = std::min(lines, across_);
        blockHeight_ = longest;
        rows_ = lines == 0 ? 0 : ((lines - 1) / across_ + 1) * longest;
    }
}

GridWalker::GridWalker(const GridLayout& layout)
    : layout_(layout), lines_(layout.text(), layout.options().splitLines)
{
}

bool GridWalker::next(std::vector<Cell>& cells)
{
    if (row_ >= layout_.rows())
        return false;
    cells.clear();
    if (layout_.options().horizontal)
        nextBand(cells);
    else
        nextBlockRow(cells);
    ++row_;
    return true;
}

void GridWalker::nextBand(std::vector<Cell>& cells)
{
    if (unitsLeft_ < 0) {
        std::string_view line;
        lines_.next(line);
        line_ = UnitCursor(line);
        unitsLeft_ = (long long)countUnits(line);
    }
    const long long take = std::min(unitsLeft_, layout_.cellsAcross());
    std::string_view unit;
    for (long long column = 0; column < take && line_.next(unit); ++column)
        cells.push_back({column, unit});
    unitsLeft_ -= take;
    if (unitsLeft_ == 0)
        unitsLeft_ = -1;
}

void GridWalker::nextBlockRow(std::vector<Cell>& cells)
{
    if (blockRow_ == 0) {
        block_.clear();
        std::string_view line;
        while ((long long)block_.size() < layout_.cellsAcross() && lines_.next(line))
            block_.emplace_back(line);
    }
    const long long rightmost = layout_.columns() - 1;
    std::string_view unit;
    for (std::size_t i = block_.size(); i-- > 0;)
        if (block_[i].next(unit))
            cells.push_back({rightmost - (long long)i, unit});
    if (++blockRow_ == layout_.blockHeight())
        blockRow_ = 0;
}

}  // namespace charart
