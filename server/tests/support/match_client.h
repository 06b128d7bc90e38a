#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/test_server.h"

namespace tolvani::testing {

// One user's remote calls to the match server, as the app sends them.
class MatchClient {
  public:
    MatchClient(const TestServer& server, TestUser user) : server_(&server), user_(std::move(user)) {}

    const TestUser& user() const { return user_; }
    const std::string& id() const { return user_.id; }

    RpcResult call(const std::string& id, const boost::json::object& payload = {}) const;

    // Without `turn_hours`, the server's default.
    RpcResult create(const std::vector<std::string>& opponents, const std::string& game_id = "dice",
                     std::optional<int> turn_hours = std::nullopt) const;
    RpcResult get(const std::string& match_id) const;
    // Moves based on `view`, a MatchView, as the app bases them on the one on screen.
    RpcResult roll(const boost::json::value& view,
                   std::vector<bool> hold = std::vector<bool>(5, false)) const;
    RpcResult score(const boost::json::value& view, const std::string& category) const;
    // A roll and its score in `category`: a whole turn of dice, after which the next player is on turn.
    RpcResult play_turn(const boost::json::value& view, const std::string& category = "chance") const;
    RpcResult cancel(const std::string& match_id) const;
    // Any move object, based on `view`.
    RpcResult move(const boost::json::value& view, boost::json::object move) const;

  private:
    const TestServer* server_;
    TestUser user_;
};

std::string match_id_of(const boost::json::value& view);

// Base of match tests between two mutual friends.
class TwoFriendsTest : public ServerTest {
  protected:
    void SetUp() override;

    std::optional<MatchClient> anna_;
    std::optional<MatchClient> ben_;
};

}  // namespace tolvani::testing
