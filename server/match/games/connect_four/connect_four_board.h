#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tolvani::connect_four {

// A cell of the board; row 0 is the bottom row.
struct Cell {
    int column = 0;
    int row = 0;
};

// The 7 × 6 grid; each cell holds the seat of the player whose disc is there, or is empty.
class ConnectFourBoard {
  public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 6;
    static constexpr int kLine = 4;

    bool column_full(int column) const;
    bool full() const;
    // Puts a disc of `seat` on the lowest free cell of `column`, which must not be full; gives its row.
    int drop(int column, int seat);
    std::optional<int> at(Cell cell) const;

    // The first line of four found, scanning from the bottom left; empty while there is none.
    std::vector<Cell> winning_line() const;

  private:
    std::vector<Cell> line_from(Cell start, int column_step, int row_step) const;

    std::array<std::array<std::optional<int>, kRows>, kColumns> cells_{};
};

}  // namespace tolvani::connect_four
