/*
 * Plays the game on a state that holds just the players and the columns dropped so far. Each
 * operation parses that text and replays the drops into a fresh board, from which it reads full
 * columns, the winner and the rows. apply() adds one drop, serializes the state and has view()
 * build the answer from the new text. Since the list's order decides whose disc is whose, drops
 * may only be appended.
 */
#include "match/games/connect_four/connect_four_game.h"

#include "core/json.h"
#include "core/status.h"
#include "match/games/connect_four/connect_four_board.h"

namespace tolvani::connect_four {
namespace bj = boost::json;

namespace {

// Stored as {"players": [ids], "drops": [columns]}: the board follows from replaying the drops.
struct State {
    std::vector<std::string> players;
    std::vector<int> drops;
};

// Text that is not JSON, or lacks either key, makes this throw.
State parsed(std::string_view text) {
    bj::value json = bj::parse(text);
    return {bj::value_to<std::vector<std::string>>(json.at("players")),
            bj::value_to<std::vector<int>>(json.at("drops"))};
}

std::string serialized(const State& state) {
    return bj::serialize(bj::object{{"players", bj::value_from(state.players)},
                                    {"drops", bj::array(state.drops.begin(), state.drops.end())}});
}

ConnectFourBoard replayed(const State& state) {
    ConnectFourBoard board;
    for (std::size_t i = 0; i < state.drops.size(); ++i) {
        // Seats alternate from seat 0, so drops [3, 3, 4] put seat 0 at column 3 row 0, seat 1 at
        // column 3 row 1 and seat 0 at column 4 row 0.
        board.drop(state.drops[i], static_cast<int>(i % 2));
    }
    return board;
}

int column_of(const bj::object& move) {
    std::int64_t column = json::required_int(move, "column");
    // Compared as 64 bits before the narrowing cast, so a huge number cannot wrap into the valid
    // range.
    if (column < 0 || column >= ConnectFourBoard::kColumns) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Spalte muss zwischen 0 und 6 liegen.");
    }
    return static_cast<int>(column);
}

bj::object cell_json(Cell cell) {
    return {{"column", cell.column}, {"row", cell.row}};
}

bj::array rows_json(const ConnectFourBoard& board, const std::vector<std::string>& players) {
    bj::array rows;
    // The first array is the bottom row, and empty cells become null.
    for (int row = 0; row < ConnectFourBoard::kRows; ++row) {
        bj::array cells;
        for (int column = 0; column < ConnectFourBoard::kColumns; ++column) {
            std::optional<int> seat = board.at({column, row});
            cells.push_back(seat ? bj::value(players.at(*seat)) : bj::value(nullptr));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The state does not store the row of a drop, so this replays all drops but the last and makes
// that one again. For [3, 3] the board before holds one disc, which gives seat 1 and row 1.
bj::value last_drop_json(const State& state) {
    if (state.drops.empty()) {
        return nullptr;
    }
    State before{state.players, {state.drops.begin(), state.drops.end() - 1}};
    int seat = static_cast<int>(before.drops.size() % 2);
    int column = state.drops.back();
    int row = replayed(before).drop(column, seat);
    return bj::object{{"player", state.players.at(seat)}, {"column", column}, {"row", row}};
}

}  // namespace

std::string ConnectFourGame::initial_state(const std::vector<std::string>& players) const {
    return serialized({players, {}});
}

void ConnectFourGame::check_move(const bj::object& move) const {
    if (json::required_string(move, "type") != "drop") {
        throw ApiError(StatusCode::kInvalidArgument, "Diese Zugart gibt es nicht: erlaubt ist „drop“.");
    }
    // Called for its exception alone; the column itself is dropped here.
    column_of(move);
}

PlayedMove ConnectFourGame::apply(std::string_view text, const std::vector<std::string>& players,
                                  std::size_t seat, const bj::object& move, const RollSource&) const {
    // The range check has to come before column_full(), which throws std::out_of_range for a
    // column off the board rather than an ApiError.
    check_move(move);
    int column = column_of(move);
    State state = parsed(text);
    ConnectFourBoard board = replayed(state);
    if (board.column_full(column)) {
        throw ApiError(StatusCode::kFailedPrecondition, "Diese Spalte ist schon voll.");
    }
    // The stored state does not record `seat`: a later replay derives it from the drop's position,
    // so it must equal the number of earlier drops modulo 2.
    int row = board.drop(column, static_cast<int>(seat));
    state.drops.push_back(column);

    // Tested after the disc is placed: a line ends the match, and so does the 42nd disc even
    // without one.
    Progress progress =
        board.winning_line().empty() && !board.full() ? Progress::kNextPlayer : Progress::kFinished;
    // The log keeps a drop's row in `round` and its column in `points`.
    MoveRow row_entry{0, players.at(seat), row, "drop", "", "", std::nullopt, column};
    std::string after = serialized(state);
    // Must run before `after` is moved into the result, as view() parses that text.
    bj::object after_view = view(after, on_turn_after(players, seat, progress));
    return {std::move(after), progress, std::move(row_entry), std::move(after_view)};
}

bj::object ConnectFourGame::view(std::string_view text,
                                 const std::optional<std::string>& player_on_turn) const {
    State state = parsed(text);
    ConnectFourBoard board = replayed(state);
    std::vector<Cell> line = board.winning_line();
    bj::value winner = nullptr;
    bj::value winning_line = nullptr;
    if (!line.empty()) {
        // All cells of the line hold the same seat, so the first one names the winner, and it is
        // never empty.
        winner = bj::value(state.players.at(*board.at(line.front())));
        bj::array cells;
        for (Cell cell : line) {
            cells.push_back(cell_json(cell));
        }
        winning_line = std::move(cells);
    }
    return {{"board", rows_json(board, state.players)},
            {"turn", player_on_turn ? bj::value(*player_on_turn) : bj::value(nullptr)},
            {"winner", std::move(winner)},
            {"winningLine", std::move(winning_line)},
            {"draw", line.empty() && board.full()},
            {"lastDrop", last_drop_json(state)}};
}

std::map<std::string, int> ConnectFourGame::scores(std::string_view text,
                                                   const std::vector<std::string>& players) const {
    State state = parsed(text);
    ConnectFourBoard board = replayed(state);
    std::vector<Cell> line = board.winning_line();
    std::map<std::string, int> scores;
    // Every player gets an entry first, so a draw gives 0 to both and the loser is listed too.
    for (const std::string& player : players) {
        scores[player] = 0;
    }
    if (!line.empty()) {
        scores[state.players.at(*board.at(line.front()))] = 1;
    }
    return scores;
}

bj::value ConnectFourGame::history(const std::vector<MoveRow>& moves) const {
    if (moves.empty()) {
        return nullptr;
    }
    bj::array drops;
    for (const MoveRow& move : moves) {
        // The log entries already hold the row and the column, so no board is replayed here.
        drops.push_back(bj::object{{"player", move.player}, {"column", move.points}, {"row", move.round}});
    }
    return bj::object{{"drops", std::move(drops)}};
}

}  // namespace tolvani::connect_four
