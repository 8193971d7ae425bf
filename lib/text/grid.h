#pragma once

#include <string_view>
#include <vector>

#include "charart/rows.h"
#include "text/units.h"

namespace charart {

// Walks a text's lines (see GridOptions::splitLines). Lines are views into
// the walked text.
class LineCursor {
public:
    LineCursor(std::string_view text, bool split);
    bool next(std::string_view& line);

private:
    std::string_view rest_;
    bool split_;
    bool done_;
};

// The shape of a text's grid, found in one pass over its lines. Every line
// is padded with blank cells to the longest line's length, so the grid is a
// rectangle; in a vertical grid the last block is padded with blank columns
// on its left.
class GridLayout {
public:
    GridLayout(std::string_view text, const GridOptions& options, int pitch);

    std::string_view text() const { return text_; }
    const GridOptions& options() const { return options_; }
    int pitch() const { return pitch_; }
    long long columns() const { return columns_; }  // cells across a row of the grid
    long long rows() const { return rows_; }        // cells down
    // Cells a band may hold, or columns a block: at least 1.
    long long cellsAcross() const { return across_; }
    long long blockHeight() const { return blockHeight_; }  // vertical grids only

private:
    std::string_view text_;
    GridOptions options_;
    int pitch_;
    long long across_;
    long long columns_ = 0;
    long long rows_ = 0;
    long long blockHeight_ = 0;
};

// Hands out the grid's units one row of cells at a time, top to bottom, each
// row's units left to right: the order they are drawn in, so that a later
// unit's box paints over what an earlier one spilled right or down. Only the
// units of one band, or the lines of one block, are held at a time.
class GridWalker {
public:
    struct Cell {
        long long column;
        std::string_view unit;
    };

    explicit GridWalker(const GridLayout& layout);
    // The units of the next row of cells, none for a blank row; false after
    // the last row.
    bool next(std::vector<Cell>& cells);
    bool horizontal() const { return layout_.options().horizontal; }

private:
    void nextBand(std::vector<Cell>& cells);
    void nextBlockRow(std::vector<Cell>& cells);

    const GridLayout& layout_;
    LineCursor lines_;
    long long row_ = 0;
    // Horizontal: the line being wrapped, and how many of its units are left.
    UnitCursor line_{std::string_view()};
    long long unitsLeft_ = -1;
    // Vertical: the block's lines, first line first.
    std::vector<UnitCursor> block_;
    long long blockRow_ = 0;
};

}  // namespace charart
