#include "store/chat_batch_appender.h"

#include <boost/json.hpp>

namespace tolvani {
namespace bj = boost::json;

namespace {

// The ids are looked up as ANY(ARRAY(...)), by key: the planner takes a JSON function for 100 rows,
// next to which a scan of the whole table looks cheap. NO KEY UPDATE is the lock the update of last_seq
// takes anyway; it lets the inserts of read marks (which only check that the channel exists) go on.
constexpr const char* kLockChannels =
    "SELECT c.id, c.user_low, c.user_high, c.last_seq, "
    "(SELECT f.state FROM friendships f WHERE f.user_id = c.user_low AND f.friend_id = c.user_high), "
    "(SELECT f.state FROM friendships f WHERE f.user_id = c.user_high AND f.friend_id = c.user_low) "
    "FROM chat_channels c WHERE c.id = ANY(ARRAY(SELECT json_array_elements_text(CAST(:ids AS JSON)))) "
    "ORDER BY c.id FOR NO KEY UPDATE OF c";

constexpr const char* kInsertMessages =
    "WITH added AS (INSERT INTO chat_messages (channel_id, seq, id, sender_id, content, created_at) "
    "SELECT channel_id, seq, id, sender_id, content, created_at FROM json_to_recordset(CAST(:messages AS "
    "JSON)) AS m(channel_id TEXT, seq BIGINT, id TEXT, sender_id TEXT, content TEXT, created_at BIGINT) "
    "RETURNING channel_id, seq), "
    "newest AS (SELECT channel_id, MAX(seq) AS seq FROM added GROUP BY channel_id) "
    "UPDATE chat_channels c SET last_seq = newest.seq FROM newest "
    "WHERE c.id = ANY(ARRAY(SELECT channel_id FROM newest)) AND c.id = newest.channel_id";

std::optional<FriendState> friend_state(int state, soci::indicator indicator) {
    return indicator == soci::i_ok ? std::optional(static_cast<FriendState>(state)) : std::nullopt;
}

}  // namespace

ChannelWithFriendship LockedChannel::seen_by(const std::string& sender_id) const {
    bool low = sender_id == channel.user_low;
    return {channel, low ? low_about_high : high_about_low, low ? high_about_low : low_about_high};
}

std::map<std::string, LockedChannel> ChatBatchAppender::lock_channels(
    const std::vector<std::string>& channel_ids) {
    std::string ids = bj::serialize(bj::value_from(channel_ids));
    // Room for every row at once: a one-time query fetches them in its one round trip, where a rowset
    // would prepare a named statement (two round trips more).
    std::size_t room = channel_ids.size();
    std::vector<std::string> id(room), low(room), high(room);
    std::vector<long long> last_seq(room);
    std::vector<int> low_about_high(room), high_about_low(room);
    std::vector<soci::indicator> low_about_high_null(room), high_about_low_null(room);
    session_ << kLockChannels, soci::use(ids), soci::into(id), soci::into(low), soci::into(high),
        soci::into(last_seq), soci::into(low_about_high, low_about_high_null),
        soci::into(high_about_low, high_about_low_null);
    std::map<std::string, LockedChannel> channels;
    for (std::size_t i = 0; i < id.size(); ++i) {
        channels.emplace(id[i], LockedChannel{{id[i], low[i], high[i], last_seq[i]},
                                              friend_state(low_about_high[i], low_about_high_null[i]),
                                              friend_state(high_about_low[i], high_about_low_null[i])});
    }
    return channels;
}

void ChatBatchAppender::insert(const std::vector<NumberedMessage>& messages) {
    if (messages.empty()) {
        return;
    }
    bj::array rows;
    rows.reserve(messages.size());
    for (const auto& [message, seq] : messages) {
        rows.push_back(bj::object{{"channel_id", message.channel_id},
                                  {"seq", seq},
                                  {"id", message.id},
                                  {"sender_id", message.sender_id},
                                  {"content", message.content},
                                  {"created_at", message.created_at}});
    }
    std::string json = bj::serialize(rows);
    session_ << kInsertMessages, soci::use(json);
}

}  // namespace tolvani
