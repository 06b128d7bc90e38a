// The account record, its changes, and users by id.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Both helpers act as the given user through that user's access token, so one test can switch
// between several accounts.
class AccountApi : public ServerTest {
  protected:
    // Reads the record afresh from the server, so tests see what was stored and not what an update
    // answered. An unexpected status is reported with the body, but does not stop the test here.
    bj::object account(const TestUser& user) {
        HttpAnswer answer = server_->http().get("/v1/account", user.token);
        EXPECT_EQ(answer.status, 200u) << answer.body;
        return answer.json.as_object();
    }

    // Hands back the whole answer, since some tests expect success and others a particular error
    // code.
    HttpAnswer update(const TestUser& user, const bj::object& change) {
        return server_->http().put("/v1/account", change, user.token);
    }
};

TEST_P(AccountApi, AccountHasUserAndEmail) {
    TestUser anna = server_->sign_up("anna");
    bj::object record = account(anna);
    EXPECT_EQ(text(record.at("email")), anna.email);
    const bj::object& user = record.at("user").as_object();
    EXPECT_EQ(text(user.at("id")), anna.id);
    EXPECT_EQ(user.at("username"), "anna");
    EXPECT_EQ(user.at("display_name"), "");
    EXPECT_EQ(user.at("avatar_url"), "");
    EXPECT_EQ(user.at("online"), false);
}

TEST_P(AccountApi, UpdateChangesOnlyGivenFields) {
    TestUser anna = server_->sign_up("anna");
    ASSERT_EQ(update(anna, {{"display_name", "Anna Ö."}, {"avatar_url", "emoji:fox:3"}}).status, 200u);
    ASSERT_EQ(update(anna, {{"username", "Anna_2"}}).status, 200u);
    // A change without fields is accepted and leaves all three values as the two updates before it
    // set them.
    ASSERT_EQ(update(anna, bj::object()).status, 200u);
    const bj::object user = account(anna).at("user").as_object();
    EXPECT_EQ(user.at("username"), "anna_2");
    EXPECT_EQ(user.at("display_name"), "Anna Ö.");
    EXPECT_EQ(user.at("avatar_url"), "emoji:fox:3");

    // An empty string clears a field, while null counts as not given: the avatar goes and the
    // display name stays.
    ASSERT_EQ(update(anna, {{"avatar_url", ""}, {"display_name", nullptr}}).status, 200u);
    const bj::object cleared = account(anna).at("user").as_object();
    EXPECT_EQ(cleared.at("avatar_url"), "");
    EXPECT_EQ(cleared.at("display_name"), "Anna Ö.");
}

TEST_P(AccountApi, TakenUsernameIsRefusedButOwnIsKept) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    // The name differs from anna's only in case and must still count as taken. The display name is
    // sent along to show that the valid half of a refused change is dropped too.
    HttpAnswer taken = update(bob, {{"username", "ANNA"}, {"display_name", "Bob"}});
    EXPECT_EQ(taken.code(), 6);
    EXPECT_EQ(taken.message(), "Dieser Nutzername ist schon vergeben.");
    EXPECT_EQ(account(bob).at("user").at("display_name"), "") << "a refused change writes nothing";
    // A user's own name must not count as taken, or sending an unchanged profile would fail.
    EXPECT_EQ(update(anna, {{"username", "anna"}}).status, 200u);
}

TEST_P(AccountApi, LimitsOfProfileFields) {
    TestUser anna = server_->sign_up("anna");
    // Each "ä" is two bytes in UTF-8, so these 32 characters are 64 bytes. Accepting them and
    // refusing 33 characters shows that the limit counts characters, not bytes.
    std::string thirty_two_umlauts;
    for (int i = 0; i < 32; ++i) {
        thirty_two_umlauts += "ä";
    }
    EXPECT_EQ(update(anna, {{"display_name", thirty_two_umlauts}}).status, 200u);
    EXPECT_EQ(update(anna, {{"display_name", thirty_two_umlauts + "x"}}).code(), 3);
    EXPECT_EQ(update(anna, {{"avatar_url", std::string(64, 'a')}}).status, 200u);
    EXPECT_EQ(update(anna, {{"avatar_url", std::string(65, 'a')}}).code(), 3);
    EXPECT_EQ(update(anna, {{"username", std::string(21, 'a')}}).code(), 3);
    EXPECT_EQ(update(anna, {{"username", std::string(20, 'a')}}).status, 200u);
}

TEST_P(AccountApi, DisplayNamesWithoutControlsOrOverridesOrPilesOfMarks) {
    TestUser anna = server_->sign_up("anna");
    struct Case {
        std::string name;  // as JSON text
        int code;
    };
    // Three combining marks on one letter pass and a fourth is refused. The other refusals are
    // control characters, the newline among them, and characters that change the text direction.
    const Case cases[] = {
        {"Nguyễn Thị", 0},  // precomposed and stacked accents of real names stay possible
        {"e\\u0302\\u0301 x", 0},
        {"a\\u0301\\u0302\\u0303", 0},
        {"a\\u0301\\u0302\\u0303\\u0304", 3},
        {"Anna\\u0007", 3},
        {"Anna\\u0085", 3},
        {"Anna\\u202Eanna", 3},
        {"Anna\\u2066x\\u2069", 3},
        {"Zeile\\nzwei", 3},
    };
    for (const Case& c : cases) {
        HttpAnswer answer =
            server_->http().send(boost::beast::http::verb::put, "/v1/account",
                                 R"({"display_name": ")" + c.name + R"("})", bearer(anna.token));
        EXPECT_EQ(answer.code(), c.code) << c.name << ": " << answer.body;
    }
}

TEST_P(AccountApi, UsersByIdGivesKnownUsersOnce) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    // Asks for bob, an unknown id, anna and bob again. The answer is bob, then anna: in the order
    // of first mention, without the repeat and without an entry for the unknown id.
    HttpAnswer answer = server_->http().get(
        "/v1/users?ids=" + bob.id + "&ids=unknown&ids=" + anna.id + "&ids=" + bob.id, anna.token);
    ASSERT_EQ(answer.status, 200u) << answer.body;
    const bj::array& users = answer.json.at("users").as_array();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].at("username"), "bob");
    EXPECT_EQ(users[1].at("username"), "anna");
    // Other users' records must not give away their e-mail addresses.
    EXPECT_FALSE(users[0].as_object().contains("email"));

    EXPECT_EQ(server_->http().get("/v1/users", anna.token).json.at("users").as_array().size(), 0u);
}

TEST_P(AccountApi, UsersByIdIsBounded) {
    TestUser anna = server_->sign_up();
    std::string target = "/v1/users?ids=x";
    // One id in the target and 99 more make 100, the most allowed. The bound is on the ids asked
    // for, known or not.
    for (int i = 0; i < 99; ++i) {
        target += "&ids=" + std::to_string(i);
    }
    EXPECT_EQ(server_->http().get(target, anna.token).status, 200u);
    EXPECT_EQ(server_->http().get(target + "&ids=one-too-many", anna.token).code(), 3);
}

// TEST_P tests run only when their suite is instantiated, so a new fixture needs a line of this
// kind.
TOLVANI_ON_EVERY_BACKEND(AccountApi);

}  // namespace
}  // namespace tolvani::testing
