#include "store/migrations.h"

#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/log.h"

namespace tolvani {
namespace {

struct Migration {
    int version;
    std::string_view name;
    std::vector<std::string_view> statements;
    // After `statements`, on PostgreSQL only: what serves many nodes.
    std::vector<std::string_view> postgres_statements = {};
};

// Append only: a stored database has applied every version up to its own.
const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1,
         "accounts and sessions",
         {
             R"(CREATE TABLE users (
                  id TEXT PRIMARY KEY,
                  username TEXT NOT NULL UNIQUE,
                  display_name TEXT NOT NULL DEFAULT '',
                  avatar_url TEXT NOT NULL DEFAULT '',
                  email TEXT NOT NULL UNIQUE,
                  password_hash TEXT NOT NULL,
                  created_at BIGINT NOT NULL,
                  updated_at BIGINT NOT NULL))",
             R"(CREATE TABLE sessions (
                  id TEXT PRIMARY KEY,
                  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  refresh_id TEXT NOT NULL,
                  refresh_expires_at BIGINT NOT NULL,
                  revoked INTEGER NOT NULL DEFAULT 0,
                  created_at BIGINT NOT NULL))",
             "CREATE INDEX sessions_by_user ON sessions (user_id)",
         }},
        {2,
         "friends, chats, notifications, leaderboards, realtime",
         {
             // Both directions are stored: a request is (sender, 1) and (receiver, 2); a block is the
             // blocker's row alone.
             R"(CREATE TABLE friendships (
                  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  friend_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  state INTEGER NOT NULL,
                  updated_at BIGINT NOT NULL,
                  PRIMARY KEY (user_id, friend_id)))",
             "CREATE INDEX friendships_by_friend ON friendships (friend_id)",
             // One channel per pair, user_low < user_high; last_seq numbers its messages.
             R"(CREATE TABLE chat_channels (
                  id TEXT PRIMARY KEY,
                  user_low TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  user_high TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  last_seq BIGINT NOT NULL DEFAULT 0,
                  created_at BIGINT NOT NULL,
                  UNIQUE (user_low, user_high)))",
             "CREATE INDEX chat_channels_by_high ON chat_channels (user_high)",
             R"(CREATE TABLE chat_messages (
                  channel_id TEXT NOT NULL REFERENCES chat_channels(id) ON DELETE CASCADE,
                  seq BIGINT NOT NULL,
                  id TEXT NOT NULL UNIQUE,
                  sender_id TEXT NOT NULL,
                  content TEXT NOT NULL,
                  created_at BIGINT NOT NULL,
                  PRIMARY KEY (channel_id, seq)))",
             R"(CREATE TABLE chat_read_marks (
                  channel_id TEXT NOT NULL REFERENCES chat_channels(id) ON DELETE CASCADE,
                  user_id TEXT NOT NULL,
                  seq BIGINT NOT NULL,
                  PRIMARY KEY (channel_id, user_id)))",
             R"(CREATE TABLE notifications (
                  id TEXT PRIMARY KEY,
                  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  code INTEGER NOT NULL,
                  subject TEXT NOT NULL,
                  content TEXT NOT NULL,
                  sender_id TEXT NOT NULL,
                  created_at BIGINT NOT NULL))",
             "CREATE INDEX notifications_by_user ON notifications (user_id, created_at)",
             R"(CREATE TABLE leaderboard_records (
                  board_id TEXT NOT NULL,
                  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  score BIGINT NOT NULL,
                  reached_at BIGINT NOT NULL,
                  PRIMARY KEY (board_id, owner_id)))",
             "CREATE INDEX leaderboard_by_rank ON leaderboard_records (board_id, score DESC, reached_at, "
             "owner_id)",
             // Every node beats its heart here; presence rows of a node whose beat is stale do not count.
             "CREATE TABLE realtime_nodes (id TEXT PRIMARY KEY, heartbeat_at BIGINT NOT NULL)",
             R"(CREATE TABLE presence (
                  node_id TEXT NOT NULL REFERENCES realtime_nodes(id) ON DELETE CASCADE,
                  user_id TEXT NOT NULL,
                  PRIMARY KEY (node_id, user_id)))",
             "CREATE INDEX presence_by_user ON presence (user_id)",
             // Deliveries that do not fit into a notification of their own, and SQLite's outbox.
             "CREATE TABLE bus_messages (id TEXT PRIMARY KEY, body TEXT NOT NULL, created_at BIGINT NOT "
             "NULL)",
         }},
        {3,
         "matches and push tokens",
         {
             // Players stay as ids without a reference: a finished match outlives a deleted account.
             R"(CREATE TABLE matches (
                  id TEXT PRIMARY KEY,
                  game_id TEXT NOT NULL,
                  status TEXT NOT NULL,
                  players TEXT NOT NULL,
                  current_player TEXT,
                  move_count BIGINT NOT NULL,
                  state TEXT NOT NULL,
                  result TEXT,
                  cancel_by TEXT,
                  cancel_reason TEXT,
                  created_at BIGINT NOT NULL,
                  updated_at BIGINT NOT NULL,
                  reminded INTEGER NOT NULL DEFAULT 0))",
             "CREATE INDEX matches_by_status_time ON matches (status, updated_at)",
             R"(CREATE TABLE match_players (
                  user_id TEXT NOT NULL,
                  match_id TEXT NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
                  seat INTEGER NOT NULL,
                  PRIMARY KEY (user_id, match_id)))",
             "CREATE INDEX match_players_by_match ON match_players (match_id)",
             R"(CREATE TABLE match_moves (
                  match_id TEXT NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
                  move_number BIGINT NOT NULL,
                  player TEXT NOT NULL,
                  round INTEGER NOT NULL,
                  kind TEXT NOT NULL,
                  dice TEXT NOT NULL,
                  held TEXT NOT NULL,
                  category TEXT,
                  points INTEGER NOT NULL,
                  created_at BIGINT NOT NULL,
                  PRIMARY KEY (match_id, move_number)))",
             R"(CREATE TABLE push_tokens (
                  token TEXT PRIMARY KEY,
                  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                  session_id TEXT NOT NULL,
                  updated_at BIGINT NOT NULL))",
             "CREATE INDEX push_tokens_by_user ON push_tokens (user_id)",
         }},
        {4,
         "sign-in failures",
         {
             // Keys name an e-mail with a client address, an address (IPv6 by /64) or an e-mail alone.
             R"(CREATE TABLE sign_in_failures (
                  key TEXT PRIMARY KEY,
                  failures INTEGER NOT NULL,
                  window_start BIGINT NOT NULL))",
             "CREATE INDEX sign_in_failures_by_start ON sign_in_failures (window_start)",
         }},
        {5,
         "dice commitments",
         {
             // Null for matches created before commitments, which keep rolling unverifiably.
             "ALTER TABLE matches ADD COLUMN fairness_seed TEXT",
             "ALTER TABLE match_moves ADD COLUMN client_seed TEXT NOT NULL DEFAULT ''",
         }},
        {6,
         "delivery log of the bus",
         {},
         {
             // Every NOTIFY of the bus, numbered, so that a node that lost its listening connection reads
             // what it missed. Deliveries are not kept over a crash, so the table writes no WAL; the
             // sequence is logged, so that its numbers do not start again after a crash.
             "CREATE SEQUENCE bus_log_seq",
             R"(CREATE UNLOGGED TABLE bus_log (
                  seq BIGINT PRIMARY KEY DEFAULT nextval('bus_log_seq'),
                  payload TEXT NOT NULL,
                  created_at TIMESTAMPTZ NOT NULL DEFAULT now()))",
         }},
        {7,
         "turn times and nudges",
         {
             // Matches from before keep the week they were started with; their turn start is unknown
             // (null), and their last move stands in for it.
             "ALTER TABLE matches ADD COLUMN turn_hours INTEGER NOT NULL DEFAULT 168",
             "ALTER TABLE matches ADD COLUMN turn_started_at BIGINT",
             // The sweeper looks for idle matches per turn time.
             "CREATE INDEX matches_by_turn_time ON matches (status, turn_hours, updated_at)",
             // Each player's last nudge per match.
             R"(CREATE TABLE match_nudges (
                  match_id TEXT NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
                  user_id TEXT NOT NULL,
                  nudged_at BIGINT NOT NULL,
                  PRIMARY KEY (match_id, user_id)))",
         }},
    };
    return list;
}

int current_version(soci::session& session) {
    session
        << "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
           "applied_at BIGINT NOT NULL)";
    int version = 0;
    soci::indicator indicator;
    session << "SELECT MAX(version) FROM schema_migrations", soci::into(version, indicator);
    return indicator == soci::i_ok ? version : 0;
}

void apply(Database& database, soci::session& session, const Migration& migration) {
    auto work = [&](soci::session& session) {
        for (std::string_view statement : migration.statements) {
            session << std::string(statement);
        }
        if (database.dialect() == Dialect::kPostgres) {
            for (std::string_view statement : migration.postgres_statements) {
                session << std::string(statement);
            }
        }
        int version = migration.version;
        std::string name(migration.name);
        long long now = unix_seconds();
        session << "INSERT INTO schema_migrations (version, name, applied_at) VALUES (:version, :name, :now)",
            soci::use(version), soci::use(name), soci::use(now);
    };
    database.in_transaction(session, work);
    log::database().info("applied migration {} ({})", migration.version, migration.name);
}

}  // namespace

void apply_migrations(Database& database) {
    auto migrate = [&](soci::session& session) {
        const bool postgres = database.dialect() == Dialect::kPostgres;
        if (postgres) {
            session << "SELECT pg_advisory_lock(7350)";
        }
        try {
            int version = current_version(session);
            for (const Migration& migration : migrations()) {
                if (migration.version > version) {
                    apply(database, session, migration);
                }
            }
        } catch (...) {
            if (postgres) {
                session << "SELECT pg_advisory_unlock(7350)";
            }
            throw;
        }
        if (postgres) {
            session << "SELECT pg_advisory_unlock(7350)";
        }
    };
    database.with_session(migrate);
}

bool schema_is_current(soci::session& session) {
    int version = 0;
    soci::indicator indicator;
    session << "SELECT MAX(version) FROM schema_migrations", soci::into(version, indicator);
    return indicator == soci::i_ok && version >= migrations().back().version;
}

}  // namespace tolvani
