/*
 * Serves a user's own notifications over HTTP: one path, with GET to list them and DELETE to
 * remove some by id. Each handler first authenticates the caller and passes the resulting user_id
 * on to NotificationService, so the query never decides whose notifications are touched. The
 * service does the database work, and the handlers turn its result into JSON.
 */
#include "core/status.h"
#include "net/credentials.h"
#include "net/query.h"
#include "social/record_json.h"
#include "social/social_routes.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

// The German error text below spells this number out, so the two must change together.
constexpr std::size_t kMaxDeletedAtOnce = 100;

}  // namespace

void add_notification_routes(Routes& routes, NotificationService& notifications,
                             Authenticator& authenticator) {
    routes.add(http::verb::get, "/v1/notifications",
               [&notifications, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kRead);
                   int limit = query_int(context, "limit", NotificationService::kMaxListed);
                   // list() checks the limit itself and throws outside 1 to 100, before any
                   // database work.
                   std::vector<NotificationRow> rows = co_await notifications.list(caller.user_id, limit);
                   bj::array listed;
                   for (const NotificationRow& row : rows) {
                       // The service stores persistent notifications only, hence the fixed true
                       // for rows read back.
                       listed.push_back(notification_json(row, true));
                   }
                   co_return json_response(context.request, http::status::ok,
                                           bj::object{{"notifications", std::move(listed)}});
               });

    routes.add(http::verb::delete_, "/v1/notifications",
               [&notifications, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kWrite);
                   std::vector<std::string> ids = context.query_values("ids");
                   // 100 ids pass; 101 throw before any of them is deleted.
                   if (ids.size() > kMaxDeletedAtOnce) {
                       throw ApiError(
                           StatusCode::kInvalidArgument,
                           "Es können höchstens 100 Benachrichtigungen auf einmal gelöscht werden.");
                   }
                   co_await notifications.remove(caller.user_id, std::move(ids));
                   co_return json_response(context.request, http::status::ok, bj::object());
               });
}

}  // namespace tolvani
