// Friend requests, friendships and blocks, with the notifications they send.
#include <gtest/gtest.h>

#include "store/notification_repository.h"
#include "support/social_setup.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
namespace http = boost::beast::http;

enum class Action { kAdd, kRemove, kBlock };

// A step without a code expects success, 0.
struct Step {
    char actor;  // 'a' or 'b'; the other one is the target
    Action action;
    int code = 0;
};

// A friendship state as the list shows it; -1: no entry.
constexpr int kNone = -1;

// In the rows below, state 0 is a friendship, 1 a request sent, 2 a request received and 3 a block
// set by the viewer. The states and notifications are compared after the last step only.
struct Transition {
    const char* name;
    std::vector<Step> steps;
    int a_sees_b;
    int b_sees_a;
    std::vector<int> a_notified;  // codes of a's stored notifications, oldest first
    std::vector<int> b_notified;
};

// gtest finds this overload through the argument's namespace and prints the name of the row
// instead of its raw bytes.
void PrintTo(const Transition& transition, std::ostream* out) {
    *out << transition.name;
}

// Every pair of backend and transition gets a server and two users of its own, so no row depends
// on what another one left behind.
class FriendTransitions : public ::testing::TestWithParam<std::tuple<Backend, Transition>> {
  protected:
    void SetUp() override {
        Backend backend = std::get<0>(GetParam());
        if (!TestDatabase::available(backend)) {
            // A skip in SetUp returns at once and keeps the test body from running, so the empty
            // server_ is not touched.
            GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
        }
        server_ = std::make_unique<TestServer>(backend);
        a_ = server_->sign_up("anna");
        b_ = server_->sign_up("bob");
    }

    HttpAnswer run(const Step& step) {
        const TestUser& actor = step.actor == 'a' ? a_ : b_;
        const TestUser& target = step.actor == 'a' ? b_ : a_;
        HttpClient http = server_->http();
        switch (step.action) {
            case Action::kAdd:
                return http.post("/v1/friends", bj::object{{"ids", bj::array{target.id}}}, actor.token);
            case Action::kBlock:
                return http.post("/v1/friends/block", bj::object{{"ids", bj::array{target.id}}}, actor.token);
            // Removing takes the id from the query and sends an empty body, while the other two
            // actions post a list of ids. The same request withdraws, declines, ends a friendship
            // or lifts a block, depending on the state it meets.
            case Action::kRemove:
                return http.send(http::verb::delete_, "/v1/friends?ids=" + target.id, "",
                                 bearer(actor.token));
        }
        // Each action returns above; this only gives the function a value on every path.
        return {};
    }

    // Reads the list as the viewer gets it, so the two directions of one relation can differ.
    // After a block, for instance, the blocker sees 3 and the other one has no entry.
    int state_towards(const TestUser& viewer, const TestUser& other) {
        HttpAnswer answer = server_->http().get("/v1/friends", viewer.token);
        EXPECT_EQ(answer.status, 200u) << answer.body;
        for (const bj::value& entry : answer.json.at("friends").as_array()) {
            if (entry.at("user").at("id") == other.id.c_str()) {
                return static_cast<int>(entry.at("state").as_int64());
            }
        }
        return kNone;
    }

    std::vector<int> notified(const TestUser& user) {
        HttpAnswer answer = server_->http().get("/v1/notifications", user.token);
        std::vector<int> codes;
        for (const bj::value& notification : answer.json.at("notifications").as_array()) {
            // The server lists the newest first. Inserting at the front turns that round, so an
            // answer of 2, 1 comes out as 1, 2, the order used in the table.
            codes.insert(codes.begin(), static_cast<int>(notification.at("code").as_int64()));
        }
        return codes;
    }

    std::unique_ptr<TestServer> server_;
    TestUser a_;
    TestUser b_;
};

TEST_P(FriendTransitions, StatesAndNotifications) {
    const Transition& transition = std::get<1>(GetParam());
    for (const Step& step : transition.steps) {
        HttpAnswer answer = run(step);
        // A wrong code does not stop the test: the remaining steps still run, and the final states
        // show how far the damage goes.
        EXPECT_EQ(answer.code(), step.code) << answer.body;
    }
    EXPECT_EQ(state_towards(a_, b_), transition.a_sees_b);
    EXPECT_EQ(state_towards(b_, a_), transition.b_sees_a);
    EXPECT_EQ(notified(a_), transition.a_notified);
    EXPECT_EQ(notified(b_), transition.b_notified);
}

// Code -2 is a request and -3 tells the asker that it was accepted. A stored notification outlives
// what caused it, so b keeps -2 after a withdrawal. A block is hidden from the other side: adding
// someone who has blocked you gives 5, the code for an unknown user, and your list shows no entry.
// Only the one who set a block can lift it, by removing or by adding the other. In the last row
// a's own block gives way to a request, so a sees 1 and b sees 2.
const Transition kTransitions[] = {
    {"request", {{'a', Action::kAdd}}, 1, 2, {}, {-2}},
    {"request_twice", {{'a', Action::kAdd}, {'a', Action::kAdd}}, 1, 2, {}, {-2}},
    {"accept_by_adding_back", {{'a', Action::kAdd}, {'b', Action::kAdd}}, 0, 0, {-3}, {-2}},
    {"decline", {{'a', Action::kAdd}, {'b', Action::kRemove}}, kNone, kNone, {}, {-2}},
    {"withdraw", {{'a', Action::kAdd}, {'a', Action::kRemove}}, kNone, kNone, {}, {-2}},
    {"remove_friend",
     {{'a', Action::kAdd}, {'b', Action::kAdd}, {'b', Action::kRemove}},
     kNone,
     kNone,
     {-3},
     {-2}},
    {"block_friend", {{'a', Action::kAdd}, {'b', Action::kAdd}, {'a', Action::kBlock}}, 3, kNone, {-3}, {-2}},
    {"blocked_user_looks_unknown", {{'b', Action::kBlock}, {'a', Action::kAdd, 5}}, kNone, 3, {}, {}},
    {"removing_cannot_lift_anothers_block",
     {{'b', Action::kBlock}, {'a', Action::kRemove}},
     kNone,
     3,
     {},
     {}},
    {"unblock", {{'b', Action::kBlock}, {'b', Action::kRemove}, {'a', Action::kAdd}}, 1, 2, {}, {-2}},
    {"add_after_blocking_asks_again", {{'a', Action::kBlock}, {'a', Action::kAdd}}, 1, 2, {}, {-2}},
};

// Crosses 2 backends with 11 transitions into 22 tests. Without an instantiation the parameterised
// test would not run at all.
INSTANTIATE_TEST_SUITE_P(Backends, FriendTransitions,
                         ::testing::Combine(::testing::Values(Backend::kSqlite, Backend::kPostgres),
                                            ::testing::ValuesIn(kTransitions)),
                         [](const auto& info) {
                             // gtest wants unique test names made of letters, digits and
                             // underscores, so the names in the table must keep to that too.
                             return backend_name(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

class Friends : public ServerTest {};

TEST_P(Friends, AddByUsernameAndListWithUserRecords) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    TestUser cara = server_->sign_up("cara");
    ASSERT_EQ(server_->http().put("/v1/account", bj::object{{"display_name", "Bob B."}}, bob.token).status,
              200u);

    // Usernames are matched without regard to case or surrounding spaces, so " BOB " finds bob.
    // One request may name several users.
    HttpAnswer added = server_->http().post(
        "/v1/friends", bj::object{{"usernames", bj::array{" BOB ", "cara"}}}, anna.token);
    ASSERT_EQ(added.status, 200u) << added.body;
    HttpAnswer listed = server_->http().get("/v1/friends", anna.token);
    const bj::array& friends = listed.json.at("friends").as_array();
    ASSERT_EQ(friends.size(), 2u);
    for (const bj::value& entry : friends) {
        // A request still waiting for its answer is already listed, with state 1 for the one who
        // sent it.
        EXPECT_EQ(entry.at("state"), 1);
        const bj::object& user = entry.at("user").as_object();
        EXPECT_EQ(user.size(), 5u) << "id, username, display name, avatar and online; no e-mail";
        EXPECT_EQ(user.at("online"), false);
        // The order of the list is not taken for granted; bob's entry is recognised by its id.
        if (user.at("id") == bob.id.c_str()) {
            EXPECT_EQ(user.at("display_name"), "Bob B.");
        }
    }
    bj::value request = server_->http().get("/v1/notifications", bob.token).json.at("notifications").at(0);
    EXPECT_EQ(request.at("subject"), "anna möchte mit dir befreundet sein.");
    EXPECT_EQ(request.at("sender_id"), anna.id.c_str());
    // The content is a string that itself holds JSON, so it has to be parsed before its user_id
    // can be read.
    EXPECT_EQ(bj::parse(request.at("content").as_string()).at("user_id"), anna.id.c_str());
}

TEST_P(Friends, RefusedTargetsWriteNothing) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    // Every request comes from anna, so her own id and name below are attempts to befriend
    // herself.
    auto add = [&](const bj::object& body) { return server_->http().post("/v1/friends", body, anna.token); };

    // One name exists and the other does not. The whole request must fail, and the two checks at
    // the end show that bob got neither a request nor a notification.
    HttpAnswer unknown = add({{"usernames", bj::array{"bob", "nobody"}}});
    EXPECT_EQ(unknown.code(), 5);
    EXPECT_EQ(unknown.message(), "Diesen Nutzer gibt es nicht.");
    EXPECT_EQ(add({{"ids", bj::array{"no-such-id"}}}).code(), 5);
    // Code 3 is for requests that can never be right, whoever exists: adding yourself by id or by
    // name in other letters, naming nobody, a text where a list belongs, or a number as an id.
    // Code 5 is for users who cannot be found.
    EXPECT_EQ(add({{"ids", bj::array{anna.id}}}).code(), 3);
    EXPECT_EQ(add({{"usernames", bj::array{"ANNA"}}}).code(), 3);
    EXPECT_EQ(add(bj::object()).code(), 3);
    EXPECT_EQ(add({{"ids", "bob"}}).code(), 3);
    EXPECT_EQ(add({{"ids", bj::array{1}}}).code(), 3);
    EXPECT_EQ(server_->http().get("/v1/friends", anna.token).json.at("friends").as_array().size(), 0u)
        << "bob's request went with the refused one";
    EXPECT_EQ(server_->http().get("/v1/notifications", bob.token).json.at("notifications").as_array().size(),
              0u);
}

TEST_P(Friends, RepeatedRequestsLeaveOneNotificationAndStoredOnesAreCapped) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    // Each cycle asks and withdraws, and a fourth request follows the loop. A notification per
    // request would leave four of them; the repeated one must leave just one.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(
            server_->http().post("/v1/friends", bj::object{{"ids", bj::array{bob.id}}}, anna.token).code(),
            0);
        ASSERT_EQ(
            server_->http()
                .send(boost::beast::http::verb::delete_, "/v1/friends?ids=" + bob.id, "", bearer(anna.token))
                .code(),
            0);
    }
    ASSERT_EQ(server_->http().post("/v1/friends", bj::object{{"ids", bj::array{bob.id}}}, anna.token).code(),
              0);
    EXPECT_EQ(notification_codes(server_->server(), bob.id), std::vector<int>{-2});

    // Others fill the account: the newest stay.
    constexpr int kSent = NotificationRepository::kMaxStoredPerUser + 5;
    // Writes through the repository directly, since so many requests over HTTP would run into the
    // limits on users. The last number rises with i and gives the rows a definite order, the
    // highest i being the newest.
    auto flood = [&](soci::session& session) {
        NotificationRepository notifications(session);
        for (int i = 0; i < kSent; ++i) {
            notifications.insert(
                {"n" + std::to_string(i), bob.id, 1, "Einladung", "", anna.id, 2000000000000000 + i});
        }
    };
    // One transaction covers all the inserts, so the cap has to hold while rows from the same
    // transaction are still uncommitted.
    server_->server().database().with_transaction(flood);
    auto count = [&](soci::session& session) {
        int stored = 0;
        session << "SELECT COUNT(*) FROM notifications WHERE user_id = :user_id", soci::use(bob.id),
            soci::into(stored);
        return stored;
    };
    // The request from before and five more than the cap make six rows too many, and those must be
    // gone. They are counted in the table because the list only returns as many as its limit
    // allows.
    EXPECT_EQ(server_->server().database().with_session(count), NotificationRepository::kMaxStoredPerUser);
    EXPECT_EQ(text(server_->http()
                       .get("/v1/notifications?limit=1", bob.token)
                       .json.at("notifications")
                       .at(0)
                       .at("id")),
              "n" + std::to_string(kSent - 1));
    // A limit outside the range is refused with 3 and not quietly moved into it; 0 and 101 lie
    // just beyond its two ends.
    for (const char* limit : {"0", "-1", "101", "100000"}) {
        EXPECT_EQ(server_->http().get(std::string("/v1/notifications?limit=") + limit, bob.token).code(), 3)
            << limit;
    }
}

TOLVANI_ON_EVERY_BACKEND(Friends);

}  // namespace
}  // namespace tolvani::testing
