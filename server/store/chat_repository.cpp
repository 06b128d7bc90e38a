/*
 * Stores and reads direct chats through the caller's session, starting no transaction itself. A
 * channel's last_seq ties the tables together: append raises it and stores the message under the
 * new number, overviews joins on it to find the newest message, and mark_read copies it as the
 * user's read position. ChatRepository binds its arguments and local rows for each call.
 * ChatAppender instead binds its three statements to its own members, so each call overwrites what
 * the previous one left there.
 */
#include "store/chat_repository.h"

#include "core/ids.h"
#include "store/dialect.h"

namespace tolvani {
namespace {

// The first subquery reads the sender's friendship row about the other user, the second the
// other's row about the sender. With user_low "a", user_high "b" and sender "b", both CASEs give
// "a", so the rows read are (b, a) and (a, b). A missing row comes back as NULL. WHERE tests the
// channel id alone, so a sender who is not in the channel still gets a result.
constexpr const char* kChannelForSender =
    "SELECT c.id, c.user_low, c.user_high, c.last_seq, "
    "(SELECT f.state FROM friendships f WHERE f.user_id = :sender AND f.friend_id = "
    "CASE WHEN c.user_low = :sender_low THEN c.user_high ELSE c.user_low END), "
    "(SELECT f.state FROM friendships f WHERE f.friend_id = :other_sender AND f.user_id = "
    "CASE WHEN c.user_low = :other_sender_low THEN c.user_high ELSE c.user_low END) "
    "FROM chat_channels c WHERE c.id = :id";

// The update locks the channel's row, so concurrent writers of one channel take turns.
constexpr const char* kBump =
    "UPDATE chat_channels SET last_seq = last_seq + 1 "
    "WHERE id = :id AND (user_low = :sender OR user_high = :sender2) "
    "RETURNING last_seq, user_low, user_high";

// bind_insert binds by position, so the placeholders here must keep its order.
constexpr const char* kInsertMessage =
    "INSERT INTO chat_messages (channel_id, seq, id, sender_id, content, created_at) "
    "VALUES (:channel_id, :seq, :id, :sender_id, :content, :created_at)";

}  // namespace

std::string ChatRepository::direct_channel(const std::string& user_a, const std::string& user_b,
                                           long long now) {
    // Sorting the pair gives both sides the same key: ("u7", "u3") and ("u3", "u7") both become
    // low "u3", high "u7". Without it the conflict clause would not catch a second channel for the
    // same two users.
    const std::string& low = std::min(user_a, user_b);
    const std::string& high = std::max(user_a, user_b);
    std::string id = random_uuid();
    // A join from the other side at the same moment may win the insert; both then read its id.
    session_ << "INSERT INTO chat_channels (id, user_low, user_high, last_seq, created_at) "
                "VALUES (:id, :low, :high, 0, :now) ON CONFLICT (user_low, user_high) DO NOTHING",
        soci::use(id), soci::use(low), soci::use(high), soci::use(now);
    // Replaces the id proposed above, which was not inserted if the pair already had a channel.
    session_ << "SELECT id FROM chat_channels WHERE user_low = :low AND user_high = :high", soci::use(low),
        soci::use(high), soci::into(id);
    return id;
}

std::optional<ChannelRow> ChatRepository::channel(const std::string& channel_id) {
    ChannelRow row;
    session_ << "SELECT id, user_low, user_high, last_seq FROM chat_channels WHERE id = :id",
        soci::use(channel_id), soci::into(row.id), soci::into(row.user_low), soci::into(row.user_high),
        soci::into(row.last_seq);
    if (!session_.got_data()) {
        return std::nullopt;
    }
    return row;
}

std::optional<ChannelRow> ChatRepository::channel_of_pair(const std::string& user_a,
                                                          const std::string& user_b) {
    // The sorted pair is both the search key and part of the result; the select fills in only id
    // and last_seq.
    ChannelRow row{"", std::min(user_a, user_b), std::max(user_a, user_b)};
    session_ << "SELECT id, last_seq FROM chat_channels WHERE user_low = :low AND user_high = :high",
        soci::use(row.user_low), soci::use(row.user_high), soci::into(row.id), soci::into(row.last_seq);
    if (!session_.got_data()) {
        return std::nullopt;
    }
    return row;
}

std::vector<ChatMessageRow> ChatRepository::newest(const std::string& channel_id, int limit) {
    std::vector<ChatMessageRow> rows;
    ChatMessageRow row;
    // Not selected below, so this one assignment serves every copy pushed from row.
    row.channel_id = channel_id;
    soci::statement select =
        (session_.prepare << "SELECT id, sender_id, content, created_at FROM chat_messages "
                             "WHERE channel_id = :channel_id ORDER BY seq DESC LIMIT :limit",
         soci::use(channel_id), soci::use(limit), soci::into(row.id), soci::into(row.sender_id),
         soci::into(row.content), soci::into(row.created_at));
    // Runs the query without fetching; each fetch() then overwrites the bound row, which is why
    // the loop pushes a copy.
    select.execute();
    while (select.fetch()) {
        rows.push_back(row);
    }
    return rows;
}

// The join on last_seq picks each channel's newest message, and a new channel, whose last_seq is
// 0, has none and drops out. Unread counts the other user's messages beyond the read mark, or from
// the start if there is no mark. With a mark at 3, message 4 from the other user and message 5
// from this one, unread is 1.
std::vector<ChatOverviewRow> ChatRepository::overviews(const std::string& user_id) {
    std::vector<ChatOverviewRow> rows;
    ChatOverviewRow row;
    // A reference into row, so values fetched through it are copied along with row.
    ChatMessageRow& last = row.last_message;
    soci::statement select =
        (session_.prepare
             << "SELECT c.id, CASE WHEN c.user_low = :user1 THEN c.user_high ELSE c.user_low END, "
                "m.id, m.sender_id, m.content, m.created_at, "
                "(SELECT COUNT(*) FROM chat_messages x WHERE x.channel_id = c.id "
                " AND x.seq > COALESCE(r.seq, 0) AND x.sender_id <> :user2) "
                "FROM chat_channels c "
                "JOIN chat_messages m ON m.channel_id = c.id AND m.seq = c.last_seq "
                "LEFT JOIN chat_read_marks r ON r.channel_id = c.id AND r.user_id = :user3 "
                "WHERE c.user_low = :user4 OR c.user_high = :user5 "
                "ORDER BY m.created_at DESC, c.id",
         soci::use(user_id), soci::use(user_id), soci::use(user_id), soci::use(user_id), soci::use(user_id),
         soci::into(row.channel_id), soci::into(row.other_user_id), soci::into(last.id),
         soci::into(last.sender_id), soci::into(last.content), soci::into(last.created_at),
         soci::into(row.unread));
    select.execute();
    while (select.fetch()) {
        // The query returns the channel id once, for the overview; the message needs it too.
        last.channel_id = row.channel_id;
        rows.push_back(row);
    }
    return rows;
}

// Takes last_seq inside the statement, so the caller passes no number: a mark at 3 in a channel at
// 7 becomes 7. An unknown channel selects no row and writes nothing. For a channel without
// messages the mark is 0, and the first message, number 1, still counts as unread.
void ChatRepository::mark_read(const std::string& channel_id, const std::string& user_id) {
    session_ << "INSERT INTO chat_read_marks (channel_id, user_id, seq) "
                "SELECT id, :user_id, last_seq FROM chat_channels WHERE id = :channel_id "
                "ON CONFLICT (channel_id, user_id) DO UPDATE SET seq = excluded.seq",
        soci::use(user_id), soci::use(channel_id);
}

void ChatRepository::remove_all_of(const std::string& user_id) {
    // Messages and read marks go with their channel.
    session_ << "DELETE FROM chat_channels WHERE user_low = :low OR user_high = :high", soci::use(user_id),
        soci::use(user_id);
}

}  // namespace tolvani

namespace tolvani {

// keep is true on SQLite only and applies to all three statements alike.
ChatAppender::ChatAppender(soci::session& session)
    : ChatAppender(session, dialect_of(session) == Dialect::kSqlite) {}

ChatAppender::ChatAppender(soci::session& session, bool keep)
    : channel_(session, kChannelForSender, keep),
      bump_(session, kBump, keep),
      insert_(session, kInsertMessage, keep) {}

// Binding is by position: the loop covers the four sender placeholders of kChannelForSender, then
// comes the channel id, then the results in the order of the select list. SOCI keeps references to
// these members, so they must stay in place while the statement uses them.
void ChatAppender::bind_channel(soci::statement& statement) {
    for (int i = 0; i < 4; ++i) {
        statement.exchange(soci::use(sender_id_));
    }
    statement.exchange(soci::use(channel_id_));
    statement.exchange(soci::into(found_.channel.id));
    statement.exchange(soci::into(found_.channel.user_low));
    statement.exchange(soci::into(found_.channel.user_high));
    statement.exchange(soci::into(found_.channel.last_seq));
    // Without an indicator SOCI throws on NULL, which is what a missing friendship row yields.
    statement.exchange(soci::into(senders_side_, senders_null_));
    statement.exchange(soci::into(others_side_, others_null_));
}

void ChatAppender::bind_bump(soci::statement& statement) {
    statement.exchange(soci::use(channel_id_));
    statement.exchange(soci::use(sender_id_));
    // Bound twice because the statement compares the sender with user_low and with user_high under
    // separate names.
    statement.exchange(soci::use(sender_id_));
    statement.exchange(soci::into(seq_));
    statement.exchange(soci::into(bumped_.user_low));
    statement.exchange(soci::into(bumped_.user_high));
}

void ChatAppender::bind_insert(soci::statement& statement) {
    statement.exchange(soci::use(channel_id_));
    // Written by the bump statement, so the insert must run after it.
    statement.exchange(soci::use(seq_));
    statement.exchange(soci::use(message_.id));
    statement.exchange(soci::use(sender_id_));
    statement.exchange(soci::use(message_.content));
    statement.exchange(soci::use(message_.created_at));
}

std::optional<ChannelWithFriendship> ChatAppender::channel_for_sender(const std::string& channel_id,
                                                                      const std::string& sender_id) {
    channel_id_ = channel_id;
    sender_id_ = sender_id;
    if (!channel_.execute([this](soci::statement& statement) { bind_channel(statement); })) {
        return std::nullopt;
    }
    // A copy, so the result stays intact when a later call refills found_. The two sides are set
    // from the indicators: a NULL state becomes nullopt, not a state left over from an earlier
    // call.
    ChannelWithFriendship found = found_;
    found.senders_side =
        senders_null_ == soci::i_ok ? std::optional(static_cast<FriendState>(senders_side_)) : std::nullopt;
    found.others_side =
        others_null_ == soci::i_ok ? std::optional(static_cast<FriendState>(others_side_)) : std::nullopt;
    return found;
}

// Raises last_seq first and stores the message under the number returned: a channel at 7 moves to
// 8 and the message gets 8. Both statements belong in one transaction; if the insert failed and
// the raise stayed, last_seq would point at no message and overviews would leave the chat out.
// Returns the message with the other participant's id.
std::optional<std::pair<ChatMessageRow, std::string>> ChatAppender::append(const std::string& channel_id,
                                                                           const std::string& sender_id,
                                                                           const std::string& content,
                                                                           const std::string& message_id,
                                                                           long long now_micros) {
    channel_id_ = channel_id;
    sender_id_ = sender_id;
    message_ = ChatMessageRow{message_id, channel_id, sender_id, content, now_micros};
    // No row means an unknown channel or a sender who is not in it; no number is used up and
    // nothing is inserted.
    if (!bump_.execute([this](soci::statement& statement) { bind_bump(statement); })) {
        return std::nullopt;
    }
    insert_.execute([this](soci::statement& statement) { bind_insert(statement); });
    return std::pair(message_, bumped_.other_than(sender_id));
}

}  // namespace tolvani
