/*
 * Works out from a match view in JSON whose turn it is and a random move for that turn, carrying
 * the view's move count and drawing all chance from the caller's generator.
 */
#include "dice_moves.h"

#include <boost/json.hpp>
#include <iterator>
#include <stdexcept>

namespace tolvani::bench {
namespace bj = boost::json;

const BenchUser& player_on_turn(const Table& table, const bj::value& view) {
    for (const BenchUser& user : table) {
        if (view.at("currentPlayer").as_string() == user.id) {
            return user;
        }
    }
    throw std::runtime_error("nobody of the table is on turn");
}

bj::object next_move(const bj::value& view, std::mt19937& random) {
    auto coin = [&random] { return std::bernoulli_distribution(0.5)(random); };
    int rolls_left = static_cast<int>(view.at("view").at("state").at("rollsLeft").as_int64());
    bj::object move;
    // With 3 rolls left it must roll, with 2 or 1 a coin decides, and with 0 it scores.
    if (rolls_left == 3 || (rolls_left > 0 && coin())) {
        bj::array hold;
        for (int i = 0; i < 5; ++i) {
            hold.push_back(rolls_left < 3 && coin());
        }
        move = {{"type", "roll"}, {"hold", std::move(hold)}};
    } else {
        const bj::object& preview = view.at("view").at("preview").as_object();
        auto open = preview.begin();
        // Both bounds are inclusive, so 13 preview entries give steps 0 to 12; the preview must
        // hold at least one.
        std::advance(open, std::uniform_int_distribution<std::size_t>(0, preview.size() - 1)(random));
        move = {{"type", "score"}, {"category", open->key()}};
    }
    return {{"matchId", view.at("matchId")}, {"expectedMoveCount", view.at("moveCount")}, {"move", move}};
}

}  // namespace tolvani::bench
