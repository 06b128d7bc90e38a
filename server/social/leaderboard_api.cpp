/*
 * Serves one leaderboard as JSON: the top records, and separately those of the owners named in the
 * query. The handler keeps references to the service and the authenticator, so both must outlive
 * the routes.
 */
#include "net/credentials.h"
#include "net/query.h"
#include "social/social_routes.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

constexpr int kDefaultLimit = 10;

bj::array records_json(const std::vector<LeaderboardRow>& rows) {
    bj::array records;
    for (const LeaderboardRow& row : rows) {
        records.push_back(bj::object{{"owner_id", row.owner_id}, {"score", row.score}, {"rank", row.rank}});
    }
    return records;
}

}  // namespace

void add_leaderboard_routes(Routes& routes, LeaderboardService& leaderboards, Authenticator& authenticator) {
    routes.add(http::verb::get, "/v1/leaderboards/{}",
               [&leaderboards, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   // The caller is not used further: the page depends on the board and the query,
                   // not on who asks.
                   co_await authenticator.authenticate(context, Cost::kCostlyRead);
                   // The limit's range is checked by the service, not here.
                   LeaderboardPage page = co_await leaderboards.list(
                       context.path_parameters.at(0), query_int(context, "limit", kDefaultLimit),
                       context.query_values("owner_ids"));
                   bj::object body{{"records", records_json(page.records)},
                                   {"owner_records", records_json(page.owner_records)}};
                   co_return json_response(context.request, http::status::ok, body);
               });
}

}  // namespace tolvani
