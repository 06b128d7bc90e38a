// Direct chats over real sockets: delivery, who may take part, history, content rules and rate limits.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "store/chat_repository.h"
#include "support/social_setup.h"
#include "support/test_server.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

bool is_chat_message(const bj::object& envelope) {
    return text(envelope.at("type")) == "chat_message";
}

// Starts each test with Anna and Bob as friends, each on one open socket. No channel is joined
// yet, so each test decides who receives messages.
class Chat : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (!server_) {
            return;
        }
        anna_ = server_->sign_up("anna");
        bob_ = server_->sign_up("bob");
        // Comes before any join, since a new chat between users who are not friends is refused.
        befriend(server_->server(), anna_.id, bob_.id);
        anna_socket_ = connect(anna_);
        bob_socket_ = connect(bob_);
    }

    std::unique_ptr<SocketClient> connect(const TestUser& user) {
        return std::make_unique<SocketClient>(server_->port(), user.token);
    }

    // A user who is a mutual friend of `friend_of`.
    TestUser sign_up_friend(const std::string& username, const TestUser& friend_of) {
        TestUser user = server_->sign_up(username);
        befriend(server_->server(), user.id, friend_of.id);
        return user;
    }

    // Meant for writes that should be refused: it reads the code without first looking at the type
    // of the answer.
    int write_code(SocketClient& socket, const std::string& channel_id) {
        return static_cast<int>(
            socket
                .request(
                    {{"type", "write_chat"}, {"channel_id", channel_id}, {"content", R"({"text":"Hi"})"}})
                .at("code")
                .as_int64());
    }

    int join_code(SocketClient& socket, const TestUser& target) {
        return static_cast<int>(
            socket.request({{"type", "join_chat"}, {"target_user_id", target.id}}).at("code").as_int64());
    }

    HttpAnswer history(const std::string& channel_id, const TestUser& caller, const std::string& query = "") {
        return server_->http().get("/v1/chats/" + channel_id + "/messages" + query, caller.token);
    }

    // A round trip: whatever the server sent the socket before it has arrived when it returns.
    static void settle(SocketClient& socket) {
        // The channel need not exist, since only the arrival of the answer matters. This has to
        // come before every check that something was not sent; otherwise the check could pass
        // merely because a delivery was still on its way.
        socket.request({{"type", "leave_chat"}, {"channel_id", "none"}});
    }

    TestUser anna_;
    TestUser bob_;
    std::unique_ptr<SocketClient> anna_socket_;
    std::unique_ptr<SocketClient> bob_socket_;
};

// Bob has two sockets here, one joined and one not. The joined one gets the message, the other
// only a notification, and Anna as the sender gets her message but no notification.
TEST_P(Chat, MessageReachesTheJoinedSocketsOfBoth) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    ASSERT_FALSE(channel_id.empty());
    EXPECT_EQ(bob_socket_->join_chat(anna_.id), channel_id) << "one channel for the pair";
    std::unique_ptr<SocketClient> bob_elsewhere = connect(bob_);

    bj::object ack = anna_socket_->write_chat(channel_id, "Hallo Bob 👋");
    EXPECT_TRUE(
        std::regex_match(text(ack.at("create_time")), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+Z)")));
    // The sender's socket is included: it receives the same push as the recipient, with the id and
    // time from its acknowledgement.
    for (SocketClient* socket : {anna_socket_.get(), bob_socket_.get()}) {
        std::optional<bj::object> push = socket->take(is_chat_message);
        ASSERT_TRUE(push);
        const bj::object& message = push->at("message").as_object();
        EXPECT_EQ(message.at("message_id"), ack.at("message_id"));
        EXPECT_EQ(message.at("channel_id"), channel_id.c_str());
        EXPECT_EQ(message.at("sender_id"), anna_.id.c_str());
        EXPECT_EQ(message.at("create_time"), ack.at("create_time"));
        EXPECT_EQ(bj::parse(message.at("content").as_string()).at("text"), "Hallo Bob 👋");
    }

    std::optional<bj::object> notified = bob_elsewhere->take_push("notification");
    ASSERT_TRUE(notified) << "every socket of the other participant is told";
    EXPECT_EQ(notified->at("notification").at("code"), number_of(NotificationCode::kChatMessage));
    EXPECT_EQ(notified->at("notification").at("persistent"), false);
    settle(*bob_elsewhere);
    settle(*anna_socket_);
    EXPECT_FALSE(bob_elsewhere->holds(is_chat_message)) << "a socket that has not joined gets no messages";
    EXPECT_FALSE(anna_socket_->holds(
        [](const bj::object& envelope) { return text(envelope.at("type")) == "notification"; }));

    bob_socket_->request({{"type", "leave_chat"}, {"channel_id", channel_id}});
    anna_socket_->write_chat(channel_id, "Noch da?");
    // Anna's own copy shows that the message has been handed out, and the round trip on Bob's
    // socket then rules out a late delivery to him.
    ASSERT_TRUE(anna_socket_->take(is_chat_message));
    settle(*bob_socket_);
    EXPECT_FALSE(bob_socket_->holds(is_chat_message)) << "left the channel";
}

// Cara is Anna's friend and has a chat with her, so her refusal here can only come from not
// belonging to this channel. Code 7 is for an existing channel of others, 5 for an unknown channel
// or user, 3 for a chat with oneself.
TEST_P(Chat, OnlyTheTwoParticipantsTakePart) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    TestUser cara = sign_up_friend("cara", anna_);
    std::unique_ptr<SocketClient> cara_socket = connect(cara);
    std::string cara_anna = cara_socket->join_chat(anna_.id);
    EXPECT_NE(cara_anna, channel_id);

    bj::object write = cara_socket->request(
        {{"type", "write_chat"}, {"channel_id", channel_id}, {"content", R"({"text":"Ich lese mit"})"}});
    EXPECT_EQ(write.at("type"), "error");
    EXPECT_EQ(write.at("code"), 7);
    EXPECT_EQ(history(channel_id, cara).code(), 7);
    EXPECT_EQ(history("no-such-channel", anna_).code(), 5);
    EXPECT_EQ(cara_socket->request({{"type", "join_chat"}, {"target_user_id", "no-such-user"}}).at("code"),
              5);
    EXPECT_EQ(cara_socket->request({{"type", "join_chat"}, {"target_user_id", cara.id}}).at("code"), 3);

    anna_socket_->write_chat(channel_id, "Nur für Bob");
    ASSERT_TRUE(anna_socket_->take(is_chat_message));
    settle(*cara_socket);
    EXPECT_FALSE(cara_socket->holds(is_chat_message));
    EXPECT_EQ(history(channel_id, bob_).json.at("messages").as_array().size(), 1u)
        << "the refused write stored nothing";
}

TEST_P(Chat, HistoryIsNewestFirstAndEqualTimesLoseNothing) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    // Stored with one creation time, as messages written in the same microsecond would be.
    auto store = [&](soci::session& session) {
        ChatAppender chats(session);
        for (int i = 0; i < 80; ++i) {
            std::string content = bj::serialize(bj::object{{"text", std::to_string(i)}});
            chats.append(channel_id, i % 2 ? anna_.id : bob_.id, content, "m" + std::to_string(i),
                         1700000000000000);
        }
    };
    server_->server().database().with_transaction(store);

    HttpAnswer newest = history(channel_id, bob_, "?limit=50");
    ASSERT_EQ(newest.status, 200u) << newest.body;
    const bj::array& messages = newest.json.at("messages").as_array();
    ASSERT_EQ(messages.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        // Runs from m79 at position 0 to m30 at position 49. With equal times the order must
        // follow insertion: sorted by id as text, m9 would come before m79.
        EXPECT_EQ(messages[i].at("message_id"), ("m" + std::to_string(79 - i)).c_str());
    }
    EXPECT_EQ(messages[0].at("create_time"), "2023-11-14T22:13:20.000000Z");
    EXPECT_EQ(history(channel_id, anna_).json.at("messages").as_array().size(), 50u) << "50 unless asked";
    EXPECT_EQ(history(channel_id, anna_, "?limit=100").json.at("messages").as_array().size(), 80u);
    // Allowed limits run from 1 to 100, so these are the nearest values outside the range and one
    // that is no number.
    for (const char* query : {"?limit=0", "?limit=101", "?limit=x"}) {
        EXPECT_EQ(history(channel_id, anna_, query).code(), 3) << query;
    }
}

// Sends contents on both sides of each limit. Every refusal must carry code 3, and only the one
// accepted message may be in the history afterwards.
TEST_P(Chat, ContentRules) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    std::string thousand_umlauts;
    for (int i = 0; i < 1000; ++i) {
        // Each ü takes two bytes in UTF-8, so 1000 of them are 2000 bytes. That this is accepted
        // and one more character is not shows that the limit counts characters.
        thousand_umlauts += "ü";
    }
    struct Case {
        std::string content;
        bool accepted;
    };
    // The padded case has a text of one character and is refused for the size of the whole
    // content. The doubled key is refused because readers could disagree on which of the two texts
    // counts.
    const Case cases[] = {
        {bj::serialize(bj::object{{"text", thousand_umlauts}}), true},
        {bj::serialize(bj::object{{"text", thousand_umlauts + "!"}}), false},
        {bj::serialize(bj::object{{"text", "x"}, {"pad", std::string(4096, 'p')}}), false},
        {R"({"text":"  "})", false},
        {R"({"text":5})", false},
        {R"({"message":"hi"})", false},
        {"hallo", false},
        {R"({"text":"a\u0000b"})", false},
        {R"({"text":"geprüft","text":"ungeprüft"})", false},
    };
    for (const Case& c : cases) {
        bj::object answer = anna_socket_->request(
            {{"type", "write_chat"}, {"channel_id", channel_id}, {"content", c.content}});
        EXPECT_EQ(text(answer.at("type")), c.accepted ? "result" : "error") << c.content.substr(0, 40);
        if (!c.accepted) {
            EXPECT_EQ(answer.at("code"), 3);
        }
    }
    EXPECT_EQ(history(channel_id, anna_).json.at("messages").as_array().size(), 1u);
}

// Friends in pairs write to their chats at once from both sides, sent without waiting so that the writes
// meet in the writer's batches, among writes refused each for its own reason.
TEST_P(Chat, ConcurrentWritesAreStoredOnceInOrderAndRefusalsStayTheirWritersOwn) {
    constexpr int kPairs = 4;
    constexpr int kWritesPerUser = 20;
    struct Writer {
        TestUser user;
        std::unique_ptr<SocketClient> socket;
        std::string channel_id;
        // 0 means the writes are accepted. The entries made with three values keep this default.
        int code = 0;  // each write's answer
    };
    std::vector<Writer> writers;
    for (int i = 0; i < 2 * kPairs; ++i) {
        TestUser user = server_->sign_up();
        writers.push_back({user, connect(user), ""});
    }
    for (int i = 0; i < 2 * kPairs; i += 2) {
        befriend(server_->server(), writers[i].user.id, writers[i + 1].user.id);
    }
    for (int i = 0; i < 2 * kPairs; ++i) {
        // Flipping the lowest bit finds the partner: 0 and 1 belong together, 2 and 3, and so on.
        // Both sides of a pair get the same channel.
        writers[i].channel_id = writers[i].socket->join_chat(writers[i ^ 1].user.id);
    }
    // Has to be joined before Bob blocks Anna, since joining is refused afterwards.
    std::string blocked_chat = anna_socket_->join_chat(bob_.id);
    ASSERT_EQ(server_->http()
                  .post("/v1/friends/block", bj::object{{"ids", bj::array{anna_.id}}}, bob_.token)
                  .code(),
              0);
    // A friend of the first writer but no participant of the chat, so friendship alone must not be
    // enough to write there.
    TestUser outsider = sign_up_friend("outsider", writers[0].user);
    TestUser lost = server_->sign_up("lost");
    // Taken before the refused writers are added, so it is 8 and also marks where they begin in
    // the list.
    const std::size_t accepted = writers.size();
    // Moves the fixture's socket into the list, so anna_socket_ is empty for the rest of this
    // test.
    writers.push_back({anna_, std::move(anna_socket_), blocked_chat, 7});
    writers.push_back({outsider, connect(outsider), writers[0].channel_id, 7});
    writers.push_back({lost, connect(lost), "no-such-channel", 5});

    auto request_id = [](const Writer& writer, int n) { return writer.user.id + "/" + std::to_string(n); };
    // Goes round all the writers for each number, which mixes accepted and refused writes closely
    // instead of sending one user's 20 in a row.
    for (int n = 0; n < kWritesPerUser; ++n) {
        for (Writer& writer : writers) {
            bj::object request{{"request_id", request_id(writer, n)},
                               {"type", "write_chat"},
                               {"channel_id", writer.channel_id},
                               {"content", bj::serialize(bj::object{{"text", std::to_string(n)}})}};
            // Only sends. The answers are collected afterwards by request id, so their order
            // across requests does not matter.
            writer.socket->send_text(bj::serialize(request));
        }
    }
    std::set<std::string> acknowledged;
    for (Writer& writer : writers) {
        for (int n = 0; n < kWritesPerUser; ++n) {
            std::string id = request_id(writer, n);
            std::optional<bj::object> answer = writer.socket->take([&](const bj::object& envelope) {
                // Pushed messages and notifications arrive on the same socket without a request
                // id, so its presence is tested first.
                return envelope.contains("request_id") && text(envelope.at("request_id")) == id;
            });
            ASSERT_TRUE(answer) << id;
            if (writer.code != 0) {
                EXPECT_EQ(answer->at("code"), writer.code) << id;
                continue;
            }
            ASSERT_EQ(text(answer->at("type")), "result") << id;
            EXPECT_EQ(text(answer->at("channel_id")), writer.channel_id);
            acknowledged.insert(text(answer->at("message_id")));
        }
    }
    // 8 writers with 20 writes each give 160. The ids are kept in a set, so an id given out twice
    // would make the number smaller.
    EXPECT_EQ(acknowledged.size(), accepted * kWritesPerUser);

    // Steps by two, because both users of a pair share one channel. Each channel must hold 40
    // messages, 20 from either side.
    for (std::size_t i = 0; i < accepted; i += 2) {
        HttpAnswer stored = history(writers[i].channel_id, writers[i].user, "?limit=100");
        const bj::array& newest_first = stored.json.at("messages").as_array();
        ASSERT_EQ(newest_first.size(), 2u * kWritesPerUser) << "the outsider's writes stored nothing";
        std::map<std::string, int> next_of_sender;
        // Walks from the oldest message to the newest, as the history lists the newest first.
        for (auto message = newest_first.rbegin(); message != newest_first.rend(); ++message) {
            EXPECT_TRUE(acknowledged.contains(text(message->at("message_id"))));
            std::string written = text(bj::parse(message->at("content").as_string()).at("text"));
            // The expected number starts at 0 when a sender is first met and goes up by one with
            // each message, so a gap, a repeat or a swap fails. How the two senders' messages
            // interleave is left open.
            EXPECT_EQ(written, std::to_string(next_of_sender[text(message->at("sender_id"))]++))
                << "each sender's messages in the order written";
        }
    }
    EXPECT_EQ(history(blocked_chat, bob_).json.at("messages").as_array().size(), 0u);
}

// Anna blocks Bob, and both then fail to write or join with code 7. The message from before the
// block stays in the history.
TEST_P(Chat, BlockingClosesTheChatBothWays) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    bob_socket_->write_chat(channel_id, "Hallo");
    // Takes what Bob's first message brought, so that anything found on the socket later must have
    // come after the block.
    ASSERT_TRUE(anna_socket_->take_push("notification"));
    ASSERT_TRUE(anna_socket_->take(is_chat_message));
    ASSERT_EQ(server_->http()
                  .post("/v1/friends/block", bj::object{{"ids", bj::array{bob_.id}}}, anna_.token)
                  .code(),
              0);

    EXPECT_EQ(write_code(*bob_socket_, channel_id), 7) << "the blocked one";
    EXPECT_EQ(join_code(*bob_socket_, anna_), 7);
    EXPECT_EQ(write_code(*anna_socket_, channel_id), 7) << "the one who blocked";
    EXPECT_EQ(join_code(*anna_socket_, bob_), 7);
    settle(*anna_socket_);
    EXPECT_FALSE(anna_socket_->holds([](const bj::object& envelope) {
        return text(envelope.at("type")) == "notification" || text(envelope.at("type")) == "chat_message";
    }));
    EXPECT_EQ(history(channel_id, anna_).json.at("messages").as_array().size(), 1u);
}

// Joining a chat for the first time needs a completed friendship, but a chat that already has
// messages outlives the friendship.
TEST_P(Chat, NewChatsNeedFriendsWhileChatsWithMessagesStayOpen) {
    TestUser cara = server_->sign_up("cara");
    std::unique_ptr<SocketClient> cara_socket = connect(cara);
    EXPECT_EQ(join_code(*cara_socket, anna_), 7) << "a stranger";
    request_friendship(server_->server(), cara.id, anna_.id);
    EXPECT_EQ(join_code(*cara_socket, anna_), 7) << "a request is no friendship yet";

    std::string talked = anna_socket_->join_chat(bob_.id);
    anna_socket_->write_chat(talked, "Hallo");
    // Dora's chat with Anna is opened like Bob's but stays empty. This is the only difference
    // between the two when both friendships end.
    TestUser dora = sign_up_friend("dora", anna_);
    std::string silent = connect(dora)->join_chat(anna_.id);
    for (const TestUser* other : {&bob_, &dora}) {
        ASSERT_EQ(server_->http()
                      .send(boost::beast::http::verb::delete_, "/v1/friends?ids=" + other->id, "",
                            bearer(anna_.token))
                      .code(),
                  0);
    }
    EXPECT_EQ(bob_socket_->join_chat(anna_.id), talked) << "former friends keep their chat";
    bob_socket_->write_chat(talked, "Immer noch da");
    // The same user on the same socket is refused here and could still write to Bob, so the
    // decision rests on whether the chat has messages.
    EXPECT_EQ(write_code(*anna_socket_, silent), 7) << "a chat without messages starts nothing";
}

// Lowers the limit to three messages a minute, few enough for a test to reach it by writing
// normally.
class RateLimitedChat : public Chat {
  protected:
    void adjust(Config& config) override { config.chat_messages_per_minute = 3; }
};

// Three messages pass and the fourth is refused and not stored. Bob's write to the same channel
// afterwards shows that the limit is counted for each user and not for each channel.
TEST_P(RateLimitedChat, WritesBeyondTheLimitGetCode8) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    for (int i = 0; i < 3; ++i) {
        anna_socket_->write_chat(channel_id, "eins");
    }
    // Sent as a plain request, because the answer expected here is an error whose code and message
    // are checked.
    bj::object refused = anna_socket_->request(
        {{"type", "write_chat"}, {"channel_id", channel_id}, {"content", R"({"text":"vier"})"}});
    EXPECT_EQ(refused.at("code"), 8);
    EXPECT_EQ(refused.at("message"), "Du schreibst gerade zu viele Nachrichten. Bitte warte einen Moment.");
    EXPECT_EQ(history(channel_id, anna_).json.at("messages").as_array().size(), 3u);
    bob_socket_->write_chat(channel_id, "Bob hat sein eigenes Maß");
}

// Checks the list of chats from both sides, then moves Bob's read mark and writes again. Unread
// messages are those of the other participant after the reader's own mark.
TEST_P(Chat, SummariesCountTheOthersMessagesAfterTheReadMark) {
    std::string channel_id = anna_socket_->join_chat(bob_.id);
    TestUser cara = sign_up_friend("cara", bob_);
    std::unique_ptr<SocketClient> cara_socket = connect(cara);
    cara_socket->join_chat(bob_.id);  // a chat without messages is no summary
    for (const char* line : {"eins", "zwei", "drei"}) {
        anna_socket_->write_chat(channel_id, line);
    }
    bob_socket_->write_chat(channel_id, "Antwort");
    SocialApi& social = server_->server().social();
    // Reads through the social interface on the server's own database, not over HTTP, so the
    // fields are compared as stored in the summary.
    auto summaries_of = [&](const TestUser& user) {
        auto work = [&](soci::session& session) { return social.list_chats(session, user.id); };
        return server_->server().database().with_session(work);
    };

    std::vector<ChatSummary> bobs = summaries_of(bob_);
    ASSERT_EQ(bobs.size(), 1u);
    EXPECT_EQ(bobs[0].channel_id, channel_id);
    EXPECT_EQ(bobs[0].other_user_id, anna_.id);
    // Anna's three messages count. Bob's own answer does not, though it is the newest and supplies
    // the last text and sender.
    EXPECT_EQ(bobs[0].unread, 3);
    EXPECT_EQ(bobs[0].last_text, "Antwort");
    EXPECT_EQ(bobs[0].last_sender_id, bob_.id);
    EXPECT_GT(bobs[0].last_create_time, 1700000000);
    // Only Bob's answer is unread for Anna: her own three messages do not count, and she has set
    // no read mark.
    EXPECT_EQ(summaries_of(anna_).at(0).unread, 1);

    // Marking changes stored data and so runs in a transaction, unlike the summaries, which are
    // only read.
    auto mark = [&](const TestUser& user) {
        auto work = [&](soci::session& session) { social.mark_chat_read(session, user.id, channel_id); };
        server_->server().database().with_transaction(work);
    };
    mark(bob_);
    EXPECT_EQ(summaries_of(bob_).at(0).unread, 0);
    anna_socket_->write_chat(channel_id, "vier");
    // The mark stays at the point where it was set, so only the message written after it counts.
    EXPECT_EQ(summaries_of(bob_).at(0).unread, 1);
    try {
        mark(cara);
        // Reached only when the call has not thrown, so that a mark wrongly allowed fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "cara marked a chat she is not in";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), StatusCode::kPermissionDenied);
    }
    // Cara's only chat, the one with Bob, has no messages, and her refused attempt must not have
    // added Anna and Bob's chat to her list.
    EXPECT_TRUE(summaries_of(cara).empty());
}

TOLVANI_ON_EVERY_BACKEND(Chat);
// Needs a line of its own: the tests of the base fixture are not repeated for the derived one, and
// each suite is instantiated by itself.
TOLVANI_ON_EVERY_BACKEND(RateLimitedChat);

}  // namespace
}  // namespace tolvani::testing
