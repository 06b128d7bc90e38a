/*
 * Keeps the discs of a grid and searches it for four in a line. Discs enter only through drop(),
 * which fills a column from the bottom without gaps, and column_full() relies on that.
 * winning_line() tries every cell as a start and leaves the walk to line_from().
 */
#include "match/games/connect_four/connect_four_board.h"

namespace tolvani::connect_four {

bool ConnectFourBoard::column_full(int column) const {
    // Looking at the top cell is enough, because a column has no gaps.
    return cells_.at(column).back().has_value();
}

bool ConnectFourBoard::full() const {
    for (int column = 0; column < kColumns; ++column) {
        if (!column_full(column)) {
            return false;
        }
    }
    return true;
}

int ConnectFourBoard::drop(int column, int seat) {
    auto& cells = cells_.at(column);
    for (int row = 0; row < kRows; ++row) {
        if (!cells[row]) {
            cells[row] = seat;
            return row;
        }
    }
    return -1;
}

// Cells off the board read as empty, so line_from() can step over an edge without checks of its
// own.
std::optional<int> ConnectFourBoard::at(Cell cell) const {
    if (cell.column < 0 || cell.column >= kColumns || cell.row < 0 || cell.row >= kRows) {
        return std::nullopt;
    }
    return cells_[cell.column][cell.row];
}

std::vector<Cell> ConnectFourBoard::line_from(Cell start, int column_step, int row_step) const {
    std::optional<int> seat = at(start);
    if (!seat) {
        return {};
    }
    std::vector<Cell> line{start};
    for (int step = 1; step < kLine; ++step) {
        Cell next{start.column + step * column_step, start.row + step * row_step};
        // An empty or off-board cell compares unequal to the seat, so a walk from column 4 to the
        // right ends at column 7.
        if (at(next) != seat) {
            return {};
        }
        line.push_back(next);
    }
    return line;
}

std::vector<Cell> ConnectFourBoard::winning_line() const {
    // Row, column and the two diagonals, each walked in one direction from its first cell.
    constexpr std::array<std::array<int, 2>, 4> kDirections{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            for (const auto& [column_step, row_step] : kDirections) {
                std::vector<Cell> line = line_from({column, row}, column_step, row_step);
                if (!line.empty()) {
                    return line;
                }
            }
        }
    }
    return {};
}

}  // namespace tolvani::connect_four
