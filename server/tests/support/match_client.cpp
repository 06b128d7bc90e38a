/*
 * Turns a player's actions into remote calls, which all go through call() with that user's token.
 * Moves take the match id and move count from the view passed in, so a test hands each returned
 * view to the next move. TwoFriendsTest prepares two befriended users for this.
 */
#include "support/match_client.h"

#include "support/social_setup.h"

namespace tolvani::testing {
namespace bj = boost::json;

RpcResult MatchClient::call(const std::string& id, const bj::object& payload) const {
    return server_->http().rpc(user_.token, id, payload);
}

RpcResult MatchClient::create(const std::vector<std::string>& opponents, const std::string& game_id,
                              std::optional<int> turn_hours) const {
    bj::object payload{{"gameId", game_id}, {"opponents", bj::array(opponents.begin(), opponents.end())}};
    if (turn_hours) {
        payload["turnHours"] = *turn_hours;
    }
    return call("create_match", payload);
}

RpcResult MatchClient::get(const std::string& match_id) const {
    return call("get_match", {{"matchId", match_id}});
}

RpcResult MatchClient::move(const bj::value& view, bj::object move) const {
    return call("submit_move", {{"matchId", view.at("matchId")},
                                {"expectedMoveCount", view.at("moveCount")},
                                {"move", std::move(move)}});
}

RpcResult MatchClient::roll(const bj::value& view, std::vector<bool> hold) const {
    bj::array flags;
    for (bool flag : hold) {
        flags.push_back(flag);
    }
    return move(view, {{"type", "roll"}, {"hold", std::move(flags)}});
}

RpcResult MatchClient::score(const bj::value& view, const std::string& category) const {
    return move(view, {{"type", "score"}, {"category", category}});
}

RpcResult MatchClient::play_turn(const bj::value& view, const std::string& category) const {
    // The roll's own answer is the basis for the score, since `view` still has the move count from
    // before the roll. A failed roll is returned as it is and no score is sent.
    RpcResult rolled = roll(view);
    return rolled.ok() ? score(rolled.data, category) : rolled;
}

RpcResult MatchClient::cancel(const std::string& match_id) const {
    return call("cancel_match", {{"matchId", match_id}});
}

std::string match_id_of(const bj::value& view) {
    return std::string(view.at("matchId").as_string());
}

void TwoFriendsTest::SetUp() {
    ServerTest::SetUp();
    // Without a server both clients stay empty.
    if (!server_) {
        return;
    }
    // Each client keeps a pointer to the server, so the server must outlive it.
    anna_.emplace(*server_, server_->sign_up());
    ben_.emplace(*server_, server_->sign_up());
    befriend(server_->server(), anna_->id(), ben_->id());
}

}  // namespace tolvani::testing
