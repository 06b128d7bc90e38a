/*
 * Binds the account endpoints to their services: each handler reads the request, awaits one or two
 * service calls and wraps the result as JSON. Sign-in and refresh are guarded by the server key,
 * since the client has no access token to show yet; the other routes call the authenticator first
 * and work with the Caller it returns. Refusals travel as ApiError exceptions, and only the
 * sign-in route catches them, to count them before passing them on.
 */
#include "social/account_api.h"

#include "core/json.h"
#include "net/credentials.h"
#include "social/user_json.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

// The refusal text in the lookup route spells this number out, so the two have to change together.
constexpr std::size_t kMaxUsersPerLookup = 100;

bj::object token_json(const TokenPair& tokens) {
    return {{"token", tokens.token}, {"refresh_token", tokens.refresh_token}};
}

Response ok(const RequestContext& context, const bj::value& body) {
    return json_response(context.request, http::status::ok, body);
}

// The server key is checked before the body is parsed, so a request without it costs no parsing.
// `server_key` and `context` are references held across the await, so the caller keeps both alive
// until the answer is ready.
asio::awaitable<Response> sign_in(AccountService& accounts, const std::string& server_key,
                                  RequestContext& context) {
    require_server_key(context.request, server_key);
    bj::object body = context.json_body();
    // The initialisers follow the field order of EmailSignIn. Its first two fields are both
    // strings, so a swap would still compile. A missing `create` means false, which makes an
    // unknown address a refusal instead of a registration.
    EmailSignIn request{json::required_string(body, "email"), json::required_string(body, "password"),
                        json::optional_string(body, "username"), json::optional_bool(body, "create", false),
                        context.client_address};
    SignInResult result = co_await accounts.sign_in(std::move(request));
    bj::object answer = token_json(result.tokens);
    answer["created"] = result.created;
    co_return ok(context, answer);
}

// Each refusal of a sign-in has a code of its own (docs/protocol.md); other codes are failures.
std::optional<SignInRefusal> refusal_of(StatusCode code) {
    // The mapping fits the sign-in route alone. Elsewhere a code can mean something else:
    // chat_rules, for example, uses kPermissionDenied for a blocked user.
    switch (code) {
        case StatusCode::kInvalidArgument:
            return SignInRefusal::kInvalidInput;
        case StatusCode::kNotFound:
            return SignInRefusal::kUnknownEmail;
        case StatusCode::kUnauthenticated:
            return SignInRefusal::kWrongPassword;
        case StatusCode::kAlreadyExists:
            return SignInRefusal::kUsernameTaken;
        case StatusCode::kPermissionDenied:
            return SignInRefusal::kWrongServerKey;
        case StatusCode::kResourceExhausted:
            return SignInRefusal::kThrottled;
        default:
            return std::nullopt;
    }
}

}  // namespace

// The handlers keep the services by reference, so those must outlive `routes`. `server_key` is
// copied into the two handlers that need it. A handler is a coroutine that reads its captures
// through the lambda object, so that object must stay alive while a request is suspended.
void add_account_routes(Routes& routes, AccountService& accounts, SessionService& sessions,
                        Authenticator& authenticator, PresenceTracker& presence, std::string server_key,
                        const SignInMetrics& sign_ins) {
    routes.add(http::verb::post, "/v1/auth/email",
               [&accounts, &sign_ins, server_key](RequestContext& context) -> asio::awaitable<Response> {
                   try {
                       co_return co_await sign_in(accounts, server_key, context);
                   } catch (const ApiError& error) {
                       // A code without a refusal of its own, and any exception that is not an
                       // ApiError, leaves the metrics untouched. The exception goes on unchanged
                       // either way, so counting does not alter the client's answer.
                       if (std::optional<SignInRefusal> refusal = refusal_of(error.code())) {
                           sign_ins.refused(*refusal);
                       }
                       throw;
                   }
               });

    routes.add(http::verb::post, "/v1/auth/refresh",
               [&sessions, server_key](RequestContext& context) -> asio::awaitable<Response> {
                   require_server_key(context.request, server_key);
                   bj::object body = context.json_body();
                   TokenPair tokens = co_await sessions.refresh(json::required_string(body, "refresh_token"));
                   co_return ok(context, token_json(tokens));
               });

    routes.add(http::verb::post, "/v1/auth/logout",
               [&sessions, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kWrite);
                   // The session to end comes from the authenticated caller and not from the body,
                   // so a client can only log out the session it is using.
                   co_await sessions.revoke(caller.session_id);
                   co_return ok(context, bj::object());
               });

    routes.add(http::verb::get, "/v1/account",
               [&accounts, &presence, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kRead);
                   // The cutoff is handed over as a plain number so that the service can read the
                   // user and the presence record in one database visit.
                   OwnAccount own = co_await accounts.account(caller, presence.cutoff());
                   co_return ok(context, bj::object{{"user", user_json(own.user, own.online)},
                                                    {"email", own.user.email}});
               });

    routes.add(http::verb::put, "/v1/account",
               [&accounts, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kWrite);
                   bj::object body = context.json_body();
                   // A field missing from the body stays empty here, and AccountService::update
                   // applies its checks only to fields that are present.
                   ProfileChange change{json::optional_string(body, "username"),
                                        json::optional_string(body, "display_name"),
                                        json::optional_string(body, "avatar_url")};
                   co_await accounts.update(caller, std::move(change));
                   co_return ok(context, bj::object());
               });

    routes.add(http::verb::get, "/v1/users",
               [&accounts, &presence, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   co_await authenticator.authenticate(context, Cost::kCostlyRead);
                   std::vector<std::string> ids = context.query_values("ids");
                   // Checked before either lookup: 100 ids pass, 101 are refused. Repeated ids are
                   // counted as often as they are sent.
                   if (ids.size() > kMaxUsersPerLookup) {
                       throw ApiError(StatusCode::kInvalidArgument,
                                      "Es können höchstens 100 Nutzer auf einmal abgefragt werden.");
                   }
                   // This has to come before the call to `accounts.users`, which moves `ids` away
                   // and leaves nothing reliable to look up.
                   std::set<std::string> online = co_await presence.online_among(ids);
                   bj::array users;
                   std::vector<UserRow> found = co_await accounts.users(std::move(ids));
                   // The answer is built from the rows found and not from the ids asked for, so
                   // clients should match users by id and not by position.
                   for (const UserRow& user : found) {
                       users.push_back(user_json(user, online.contains(user.id)));
                   }
                   co_return ok(context, bj::object{{"users", std::move(users)}});
               });
}

}  // namespace tolvani
