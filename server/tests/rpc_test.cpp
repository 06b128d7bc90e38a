// The remote-call registry behind POST /v1/rpc/<id>.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// One handler for each outcome a call can have: a value, no value, a deliberate refusal and an
// unexpected exception. The fixture registers them through prepare.
void register_test_calls(RpcCalls& calls) {
    calls.add("echo", [](const Caller& caller, bj::object payload) -> boost::asio::awaitable<bj::value> {
        co_return bj::object{{"caller", caller.user_id}, {"payload", std::move(payload)}};
    });
    calls.add("silent",
              [](const Caller&, bj::object) -> boost::asio::awaitable<bj::value> { co_return nullptr; });
    calls.add("refuse", [](const Caller&, bj::object) -> boost::asio::awaitable<bj::value> {
        throw ApiError(StatusCode::kFailedPrecondition, "Das geht gerade nicht.");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself rather than surface when the result is awaited.
        co_return nullptr;
    });
    calls.add("crash", [](const Caller&, bj::object) -> boost::asio::awaitable<bj::value> {
        // The text contains a marker word and a path for the failure test to search for in the
        // answer.
        throw std::runtime_error("secret internal detail /var/lib/x");
        co_return nullptr;
    });
}

class RemoteCalls : public ServerTest {
  protected:
    void prepare(RpcCalls& calls, Database&) override { register_test_calls(calls); }

    void SetUp() override {
        ServerTest::SetUp();
        if (server_) {
            user_ = server_->sign_up();
        }
    }

    // Takes the whole request body, not just the payload, so that tests can omit the payload or
    // give it the wrong type.
    HttpAnswer call(const std::string& id, const bj::value& body) {
        return server_->http().post("/v1/rpc/" + id, body, user_.token);
    }

    TestUser user_;
};

TEST_P(RemoteCalls, HandlerGetsCallerAndPayload) {
    HttpAnswer answer = call("echo", bj::object{{"payload", R"({"matchId":"m1","n":3})"}});
    ASSERT_EQ(answer.status, 200u) << answer.body;
    // Payloads are JSON text within JSON in both directions, so the answer is parsed a second
    // time: the outer payload is a string, and the inner one is the object with matchId and n.
    bj::value inner = bj::parse(answer.json.at("payload").as_string());
    EXPECT_EQ(text(inner.at("caller")), user_.id);
    EXPECT_EQ(inner.at("payload").at("matchId"), "m1");
    EXPECT_EQ(inner.at("payload").at("n"), 3);
}

TEST_P(RemoteCalls, MissingPayloadIsAnEmptyObject) {
    HttpAnswer answer = call("echo", bj::object());
    ASSERT_EQ(answer.status, 200u);
    EXPECT_EQ(bj::parse(answer.json.at("payload").as_string()).at("payload"), bj::object());
}

TEST_P(RemoteCalls, EmptyAnswerIsAnEmptyPayloadText) {
    HttpAnswer answer = call("silent", bj::object{{"payload", "{}"}});
    ASSERT_EQ(answer.status, 200u);
    // A null result becomes an empty string, not the text "null".
    EXPECT_EQ(answer.json.at("payload"), "");
}

TEST_P(RemoteCalls, FailuresKeepTheirCodeAndHideInternals) {
    HttpAnswer unknown = call("no_such_call", bj::object{{"payload", "{}"}});
    EXPECT_EQ(unknown.code(), 5);
    EXPECT_EQ(unknown.status, 404u);

    HttpAnswer refused = call("refuse", bj::object());
    EXPECT_EQ(refused.code(), 9);
    EXPECT_EQ(refused.message(), "Das geht gerade nicht.");

    HttpAnswer crashed = call("crash", bj::object());
    EXPECT_EQ(crashed.code(), 13);
    // Searches the whole body, not only the message, so a leak in any other field is caught too.
    EXPECT_EQ(crashed.body.find("secret"), std::string::npos);
    EXPECT_EQ(crashed.body.find("/var"), std::string::npos);

    // An array, broken JSON and a number instead of text. The echo handler accepts any object, so
    // code 3 can only come from the check of the payload.
    EXPECT_EQ(call("echo", bj::object{{"payload", "[1,2]"}}).code(), 3);
    EXPECT_EQ(call("echo", bj::object{{"payload", "{broken"}}).code(), 3);
    EXPECT_EQ(call("echo", bj::object{{"payload", 7}}).code(), 3);
}

TEST_P(RemoteCalls, NeedASession) {
    // The call exists and an empty body is valid for it, which leaves the token as the only reason
    // to refuse.
    EXPECT_EQ(server_->http().post("/v1/rpc/echo", bj::object(), "not-a-token").code(), 16);
}

TOLVANI_ON_EVERY_BACKEND(RemoteCalls);

}  // namespace
}  // namespace tolvani::testing
