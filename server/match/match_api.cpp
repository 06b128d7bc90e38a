/*
 * Registers the remote calls of matches and shapes their answers. Each handler reads its fields
 * from the payload, awaits the MatchService and turns the outcome into JSON for the caller. Reads
 * are registered with an explicit cost, changes without one. The handlers keep references to the
 * service and the metrics, so both must outlive the registry's use of them.
 */
#include "match/match_api.h"

#include "core/json.h"
#include "match/match_json.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

// The caller's id is passed along because a summary says whether it is that user's turn.
bj::object match_list(const std::vector<Match>& matches, const std::string& caller) {
    bj::array summaries;
    for (const Match& match : matches) {
        summaries.push_back(match_summary(match, caller));
    }
    return {{"matches", std::move(summaries)}};
}

// The MatchView answered to a change by the caller. A caller who has just created, moved or cancelled
// has nudged nobody in the turn that follows, so the record needs none of their nudges.
bj::object view_after_change(MatchService& matches, const Match& match, const Caller& caller) {
    return match_view(match, matches.game_of(match), caller.user_id, std::nullopt);
}

// The two lists are registered as costly reads, since each answers with many matches; the calls
// for a single match count as plain reads.
void add_match_reads(RpcCalls& rpc, MatchService& matches) {
    rpc.add(
        "list_matches",
        [&matches](const Caller& caller, bj::object) -> asio::awaitable<bj::value> {
            co_return match_list(co_await matches.active(caller), caller.user_id);
        },
        Cost::kCostlyRead);
    rpc.add(
        "list_finished_matches",
        [&matches](const Caller& caller, bj::object) -> asio::awaitable<bj::value> {
            co_return match_list(co_await matches.closed(caller), caller.user_id);
        },
        Cost::kCostlyRead);
    rpc.add(
        "get_match",
        [&matches](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
            // `seen` pairs the match with the caller's last nudge, which match_view needs to work
            // out nextNudgeAt.
            MatchService::Seen seen = co_await matches.get(caller, json::required_string(payload, "matchId"));
            co_return match_view(seen.match, matches.game_of(seen.match), caller.user_id, seen.last_nudge_at);
        },
        Cost::kRead);
    rpc.add(
        "get_match_history",
        [&matches](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
            co_return co_await matches.history(caller, json::required_string(payload, "matchId"));
        },
        Cost::kRead);
}

// Uses the game view that submit hands back with the match, so the state is not read a second time
// for the answer. The references stay valid across the await because the registered handler awaits
// this coroutine and keeps its own frame alive until it ends. The payload is taken by value, so
// the coroutine owns it.
asio::awaitable<bj::value> submit_move(MatchService& matches, const Caller& caller, bj::object payload) {
    // All three fields are read before submit is called, so a payload that fails to parse never
    // reaches the service.
    std::string match_id = json::required_string(payload, "matchId");
    long long expected_move_count = json::required_int(payload, "expectedMoveCount");
    bj::object move = json::required_object(payload, "move");
    MatchService::Moved moved =
        co_await matches.submit(caller, std::move(match_id), expected_move_count, std::move(move));
    // No nudges of the caller's, as in view_after_change.
    co_return match_view(moved.match, std::move(moved.view), caller.user_id, std::nullopt);
}

void add_match_changes(RpcCalls& rpc, MatchService& matches, MoveMetrics& moves) {
    rpc.add("create_match",
            [&matches](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
                std::string game_id = json::required_string(payload, "gameId");
                std::vector<std::string> opponents = json::required_string_list(payload, "opponents");
                // Without a turnHours field the match gets kDefaultTurnHours, which is 168 hours
                // or one week.
                std::int64_t turn_hours = json::optional_int(payload, "turnHours", kDefaultTurnHours);
                Match match =
                    co_await matches.create(caller, std::move(game_id), std::move(opponents), turn_hours);
                co_return view_after_change(matches, match, caller);
            });
    rpc.add("submit_move",
            [&matches, &moves](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
                try {
                    // The await has to stand inside the try: an awaitable returned without it
                    // would throw only after the catch had been left.
                    bj::value view = co_await submit_move(matches, caller, std::move(payload));
                    // Counted after the answer has been built, so a move is either applied or
                    // refused in the metrics, not both.
                    moves.applied.Increment();
                    co_return view;
                } catch (const ApiError& error) {
                    // Refusals are counted by status code, for example 3 for a malformed move or 9
                    // for one the rules do not allow now. Other exceptions pass through without
                    // being counted. The bare throw hands the same error on, so the caller's
                    // answer does not depend on the counting.
                    moves.refused.count(static_cast<unsigned>(error.code()));
                    throw;
                }
            });
    rpc.add("cancel_match",
            [&matches](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
                Match match = co_await matches.cancel(caller, json::required_string(payload, "matchId"));
                co_return view_after_change(matches, match, caller);
            });
    rpc.add("nudge_player",
            [&matches](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
                // Answers with the time of the next possible nudge only, not with a match view as
                // the other changes do.
                long long next_nudge_at =
                    co_await matches.nudge(caller, json::required_string(payload, "matchId"));
                co_return bj::object{{"nextNudgeAt", next_nudge_at}};
            });
}

}  // namespace

// Calls have to be registered here before a client can reach them; `moves` goes only to the
// changes because reads are not counted.
void add_match_calls(RpcCalls& rpc, MatchService& matches, MoveMetrics& moves) {
    add_match_reads(rpc, matches);
    add_match_changes(rpc, matches, moves);
}

}  // namespace tolvani
