// Bad requests get their code and a German message, and change nothing stored.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
using boost::beast::http::verb;

// Chooses the authorization sent with a case: the server key for sign-in and token refresh, a
// signed-in user's token for everything else.
enum class Credential { kServerKey, kSession };

// One request and the code it must be answered with. The target and body are sent as they stand
// here, so a case can contain escapes and bytes that a JSON or URL builder would not produce.
struct BadInput {
    const char* name;
    verb method;
    std::string target;
    std::string body;
    Credential credential;
    // The code in the answer's body, not the HTTP status.
    int code;
};

// A depth of 5000 gives 10000 characters, far shorter than the oversized body below, so this case
// is about nesting and not size. Parsing such input with unlimited recursion could exhaust the
// stack.
std::string nested_arrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A move whose expected move count is `number` as it stands in the JSON text.
std::string move_counted(const std::string& number) {
    return R"({"payload": "{\"matchId\":\"m\",\"expectedMoveCount\":)" + number + R"(,\"move\":{}}"})";
}

// Code 3 marks a malformed argument, 5 something not found, 12 a method the path does not offer
// and 16 refused credentials. SqlInPassword depends on the account the fixture creates. In the
// invalid UTF-8 cases, C3 announces a second byte that 28 cannot be. The count
// 9.223372036854775807e18 becomes 2 to the power of 63 as a double, one more than a signed 64-bit
// integer holds.
const std::vector<BadInput>& bad_inputs() {
    static const std::vector<BadInput> cases = {
        {"MalformedJson", verb::post, "/v1/auth/email", R"({"email": "a@b.de",)", Credential::kServerKey, 3},
        {"BodyIsNoObject", verb::post, "/v1/auth/email", R"(["a@b.de"])", Credential::kServerKey, 3},
        {"DeeplyNested", verb::put, "/v1/account", R"({"display_name": )" + nested_arrays(5000) + "}",
         Credential::kSession, 3},
        {"EmailIsNumber", verb::post, "/v1/auth/email", R"({"email": 7, "password": "12345678"})",
         Credential::kServerKey, 3},
        {"CreateIsText", verb::post, "/v1/auth/email",
         R"({"email": "n@b.de", "password": "12345678", "create": "yes"})", Credential::kServerKey, 3},
        {"PasswordMissing", verb::post, "/v1/auth/email", R"({"email": "n@b.de", "create": true})",
         Credential::kServerKey, 3},
        {"InvalidUtf8InEmail", verb::post, "/v1/auth/email",
         "{\"email\": \"n\xC3\x28@b.de\", \"password\": \"12345678\", \"create\": true}",
         Credential::kServerKey, 3},
        {"InvalidUtf8InDisplayName", verb::put, "/v1/account", "{\"display_name\": \"Anna \xFF\"}",
         Credential::kSession, 3},
        {"DisplayNameIsObject", verb::put, "/v1/account", R"({"display_name": {"a": 1}})",
         Credential::kSession, 3},
        {"InvalidUtf8InQueryParameter", verb::get, "/v1/users?ids=%C3%28", "", Credential::kSession, 3},
        {"NulInQueryParameter", verb::delete_, "/v1/notifications?ids=a%00b", "", Credential::kSession, 3},
        {"InvalidUtf8InPathParameter", verb::get, "/v1/chats/%ff/messages", "", Credential::kSession, 3},
        {"InvalidUtf8InCallId", verb::post, "/v1/rpc/%ff", R"({"payload": "{}"})", Credential::kSession, 3},
        {"NulInCallId", verb::post, "/v1/rpc/get%00match", R"({"payload": "{}"})", Credential::kSession, 3},
        {"BrokenEscapeInPathParameter", verb::get, "/v1/chats/%zz/messages", "", Credential::kSession, 3},
        {"NulInDisplayName", verb::put, "/v1/account", R"({"display_name": "An\u0000na"})",
         Credential::kSession, 3},
        {"NulInPayloadText", verb::post, "/v1/rpc/get_match", R"({"payload": "{\"matchId\":\"m\\u0000\"}"})",
         Credential::kSession, 3},
        {"DuplicateKey", verb::put, "/v1/account", R"({"display_name": "A", "display_name": "B"})",
         Credential::kSession, 3},
        {"DuplicateKeyInPayload", verb::post, "/v1/rpc/get_match",
         R"({"payload": "{\"matchId\":\"a\",\"matchId\":\"b\"}"})", Credential::kSession, 3},
        {"OversizedBody", verb::put, "/v1/account",
         R"({"display_name": ")" + std::string(70 * 1024, 'a') + R"("})", Credential::kSession, 3},
        {"SqlInEmail", verb::post, "/v1/auth/email",
         R"({"email": "x';DROP-TABLE-users;--@b.de", "password": "12345678"})", Credential::kServerKey, 5},
        {"SqlInPassword", verb::post, "/v1/auth/email",
         R"({"email": "existing@example.org", "password": "' OR '1'='1"})", Credential::kServerKey, 16},
        {"SqlInNewUsername", verb::post, "/v1/auth/email",
         R"({"email": "n@b.de", "password": "12345678", "username": "a' OR 1=1--", "create": true})",
         Credential::kServerKey, 3},
        {"SqlInUsernameChange", verb::put, "/v1/account", R"({"username": "x'; DELETE FROM users;--"})",
         Credential::kSession, 3},
        {"SqlInRefreshToken", verb::post, "/v1/auth/refresh", R"({"refresh_token": "' OR ''='"})",
         Credential::kServerKey, 16},
        {"SqlInCallId", verb::post, "/v1/rpc/x';DROP%20TABLE%20users;--", R"({"payload": "{}"})",
         Credential::kSession, 5},
        {"MoveCountFarBeyondInt64", verb::post, "/v1/rpc/submit_move", move_counted("1e300"),
         Credential::kSession, 3},
        {"MoveCountFarBelowInt64", verb::post, "/v1/rpc/submit_move", move_counted("-1e300"),
         Credential::kSession, 3},
        {"MoveCountJustBeyondInt64", verb::post, "/v1/rpc/submit_move",
         move_counted("9.223372036854775807e18"), Credential::kSession, 3},
        {"MoveCountWithFraction", verb::post, "/v1/rpc/submit_move", move_counted("1.5"),
         Credential::kSession, 3},
        {"UnknownPath", verb::get, "/v1/nothing", "", Credential::kSession, 5},
        {"WrongMethod", verb::delete_, "/v1/account", "", Credential::kSession, 12},
    };
    return cases;
}

// Adds one account to the server of the base fixture. Its token authorizes the session cases, and
// its row makes changes to stored users visible.
class BadInputs : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The base set-up can end without a server, and there is then nobody to sign up.
        if (server_) {
            user_ = server_->sign_up("existing", "existing@example.org");
        }
    }

    // Everything a bad request could have touched.
    std::string stored_state() {
        auto read = [](soci::session& session) {
            std::string state;
            soci::rowset<soci::row> users =
                session.prepare << "SELECT id, username, display_name, avatar_url, email, password_hash "
                                   "FROM users ORDER BY id";
            for (const soci::row& row : users) {
                for (std::size_t column = 0; column < row.size(); ++column) {
                    state += row.get<std::string>(column) + "|";
                }
            }
            // Counting is enough here: a refused sign-in that still opened a session would raise
            // the number.
            int sessions = 0;
            session << "SELECT COUNT(*) FROM sessions", soci::into(sessions);
            return state + "sessions=" + std::to_string(sessions);
        };
        return server_->server().database().with_session(read);
    }

    TestUser user_;
};

// Sends every bad request in turn to the same server, so a case also shows that the ones before it
// have left the server working.
TEST_P(BadInputs, EachGetsItsCodeAndChangesNothing) {
    for (const BadInput& input : bad_inputs()) {
        SCOPED_TRACE(input.name);
        // Taken anew for each case, so that a change is blamed on the request that caused it and
        // not on every one after it.
        std::string before = stored_state();
        std::string authorization =
            input.credential == Credential::kServerKey ? basic("defaultkey") : bearer(user_.token);
        HttpAnswer answer = server_->http().send(input.method, input.target, input.body, authorization);
        EXPECT_EQ(answer.code(), input.code) << answer.body;
        EXPECT_FALSE(answer.message().empty());
        EXPECT_EQ(stored_state(), before);
    }
    // The session from the set-up must still work after all the bad requests, the refused sign-ins
    // and refresh among them.
    EXPECT_EQ(server_->http().get("/v1/account", user_.token).status, 200u) << "the server still serves";
}

// The counterpart to the refusals: a display name may contain quotes and SQL, and has to come back
// character for character. That works only if the text reaches the database as a value and not as
// part of a statement.
TEST_P(BadInputs, SqlInAcceptedTextIsStoredVerbatim) {
    const std::string tricky = "Robert'); DROP TABLE users;--";
    ASSERT_EQ(server_->http().put("/v1/account", bj::object{{"display_name", tricky}}, user_.token).status,
              200u);
    HttpAnswer account = server_->http().get("/v1/account", user_.token);
    EXPECT_EQ(text(account.json.at("user").at("display_name")), tricky);

    // The query decodes to ' OR '1'='1. Taken as an id it matches nobody; pasted into the
    // statement it would match every user, and the list would not be empty.
    HttpAnswer lookup = server_->http().get("/v1/users?ids=%27%20OR%20%271%27%3D%271", user_.token);
    ASSERT_EQ(lookup.status, 200u);
    EXPECT_TRUE(lookup.json.at("users").as_array().empty());
}

// A parameterized suite runs only when it is instantiated, here once for each backend.
TOLVANI_ON_EVERY_BACKEND(BadInputs);

}  // namespace
}  // namespace tolvani::testing
