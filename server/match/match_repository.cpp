/*
 * Moves matches, their seats, moves and nudges between the game's structs and SQL rows through
 * SOCI, on SQLite and PostgreSQL. Reads of whole matches share one path: a query over kColumns
 * goes to fetch(), which binds a Row, and Row::decode() turns each fetched row into a Match. A new
 * state is written through kUpdate, whose condition on move count and status makes a writer with
 * an outdated copy change nothing and get false. Column lists, placeholders and bind() methods are
 * matched by position, so they have to change together. Except for advance() on PostgreSQL, making
 * several statements atomic is left to the caller's transaction.
 */
#include "match/match_repository.h"

#include <limits>

#include "match/match_json.h"
#include "store/kept_statements.h"
#include "store/postgres_prepared.h"

namespace tolvani {
namespace bj = boost::json;

namespace {

// Row::bind() registers its outputs in this order, so a new column needs an exchange() at the same
// position there. The prefix obliges a query that uses the list to alias matches as m.
constexpr const char* kColumns =
    "m.id, m.game_id, m.status, m.players, m.current_player, m.move_count, m.state, m.result, m.cancel_by, "
    "m.cancel_reason, m.updated_at, m.reminded, m.fairness_seed, m.turn_hours, m.turn_started_at";

// The text form of the columns that hold JSON or may be null.
struct StoredMatch {
    std::string players;
    std::optional<std::string> result;
    // Both are set or both are empty, since they come from the one optional match.cancel.
    std::optional<std::string> cancel_by;
    std::optional<std::string> cancel_reason;
    int reminded = 0;

    // An absent result or cancel leaves its optionals empty, which null_unless() later turns into
    // SQL NULL.
    explicit StoredMatch(const Match& match)
        : players(bj::serialize(players_json(match.players))), reminded(match.reminded ? 1 : 0) {
        if (match.result) {
            result = bj::serialize(result_json(*match.result));
        }
        if (match.cancel) {
            cancel_by = match.cancel->by;
            cancel_reason = match.cancel->reason;
        }
    }
};

// Output variables of one fetched row of kColumns.
struct Row {
    // Takes the columns that need no conversion; decode() copies it and fills in the rest.
    Match match;
    std::string players, result, cancel_by, cancel_reason, current_player, seed;
    // SOCI throws when it fetches a NULL into a variable without an indicator, so each nullable
    // column has one here.
    soci::indicator current_player_null{}, result_null{}, cancel_by_null{}, cancel_reason_null{}, seed_null{},
        turn_started_null{};
    int reminded = 0;

    // SOCI keeps references to these members, so the Row must stay in place and alive until the
    // last fetch. The calls follow the order of kColumns.
    void bind(soci::statement& statement) {
        statement.exchange(soci::into(match.id));
        statement.exchange(soci::into(match.game_id));
        statement.exchange(soci::into(match.status));
        statement.exchange(soci::into(players));
        statement.exchange(soci::into(current_player, current_player_null));
        statement.exchange(soci::into(match.move_count));
        statement.exchange(soci::into(match.state));
        statement.exchange(soci::into(result, result_null));
        statement.exchange(soci::into(cancel_by, cancel_by_null));
        statement.exchange(soci::into(cancel_reason, cancel_reason_null));
        statement.exchange(soci::into(match.updated_at));
        statement.exchange(soci::into(reminded));
        statement.exchange(soci::into(seed, seed_null));
        statement.exchange(soci::into(match.turn_hours));
        statement.exchange(soci::into(match.turn_started_at, turn_started_null));
    }

    // Works on a copy, because the next fetch writes into the same members again.
    Match decode() const {
        Match decoded = match;
        decoded.players = players_from_json(bj::parse(players));
        decoded.current_player = present(current_player_null, current_player);
        // The text beside a NULL indicator has no meaning, and parsing an empty one would throw,
        // so the indicator is asked first.
        if (result_null == soci::i_ok) {
            decoded.result = result_from_json(bj::parse(result));
        }
        // The reason decides whether the match carries a cancel; a NULL canceller beside a reason
        // becomes an empty string.
        if (cancel_reason_null == soci::i_ok) {
            decoded.cancel = MatchCancel{present(cancel_by_null, cancel_by).value_or(""), cancel_reason};
        }
        decoded.reminded = reminded != 0;
        decoded.seed = present(seed_null, seed);
        // A row without a turn start takes its last change instead: with updated_at 5000 and a
        // NULL turn start, the turn began at 5000.
        if (turn_started_null != soci::i_ok) {
            decoded.turn_started_at = match.updated_at;
        }
        return decoded;
    }

    static std::optional<std::string> present(soci::indicator indicator, const std::string& value) {
        return indicator == soci::i_ok ? std::optional(value) : std::nullopt;
    }
};

// The writing counterpart of Row::present(): the indicator makes the column NULL, whatever
// placeholder text is bound with it.
soci::indicator null_unless(const std::optional<std::string>& value) {
    return value ? soci::i_ok : soci::i_null;
}

// The conditional update that stores a match's new state; see MatchUpdate for its values.
constexpr const char* kUpdate =
    "UPDATE matches SET status = :status, current_player = :current, move_count = :move_count, "
    "state = :state, result = :result, cancel_by = :cancel_by, cancel_reason = :cancel_reason, "
    "updated_at = :updated_at, reminded = :reminded, turn_started_at = :turn_started_at "
    "WHERE id = :id AND move_count = :expected AND status = 'active'";

// The match id stands first because it comes from elsewhere than MoveInsert: add_move() binds it,
// advance() selects it from the updated row.
constexpr const char* kMoveColumns =
    "match_id, move_number, player, round, kind, dice, held, category, points, created_at, client_seed";

// The values of kUpdate, in its order.
struct MatchUpdate {
    // A reference, so the match has to outlive this object.
    const Match& match;
    long long expected_move_count;
    // Declared before the strings and indicators below, which are initialised from it; members are
    // initialised in order of declaration.
    StoredMatch stored;
    // SOCI binds a plain string with an indicator rather than an optional, so each nullable value
    // is split into these two parts.
    std::string current, result, cancel_by, cancel_reason;
    soci::indicator current_null, result_null, cancel_by_null, cancel_reason_null;

    MatchUpdate(const Match& match, long long expected_move_count)
        : match(match),
          expected_move_count(expected_move_count),
          stored(match),
          current(match.current_player.value_or("")),
          result(stored.result.value_or("")),
          cancel_by(stored.cancel_by.value_or("")),
          cancel_reason(stored.cancel_reason.value_or("")),
          current_null(null_unless(match.current_player)),
          result_null(null_unless(stored.result)),
          cancel_by_null(null_unless(stored.cancel_by)),
          cancel_reason_null(null_unless(stored.cancel_reason)) {}

    // To a StatementValues or PostgresParams.
    template <class Values>
    void bind(Values& values) {
        // Twelve values: ten for the SET list, then two for the WHERE clause.
        values.add(match.status);
        values.add(current, current_null);
        values.add(match.move_count);
        values.add(match.state);
        values.add(result, result_null);
        values.add(cancel_by, cancel_by_null);
        values.add(cancel_reason, cancel_reason_null);
        values.add(match.updated_at);
        values.add(stored.reminded);
        values.add(match.turn_started_at);
        // The condition's values: the row to change and the count it must still have, as opposed
        // to the new count bound above.
        values.add(match.id);
        values.add(expected_move_count);
    }
};

// The values of a match_moves row after its match id, in the order of kMoveColumns.
struct MoveInsert {
    const MoveRow& move;
    long long now;
    std::string category;
    soci::indicator category_null;

    MoveInsert(const MoveRow& move, long long now)
        : move(move),
          now(now),
          category(move.category.value_or("")),
          category_null(null_unless(move.category)) {}

    // Ten values for eleven columns; the match id must already be in place before them.
    template <class Values>
    void bind(Values& values) {
        values.add(move.number);
        values.add(move.player);
        values.add(move.round);
        values.add(move.kind);
        values.add(move.dice);
        values.add(move.held);
        values.add(category, category_null);
        values.add(move.points);
        // Fills created_at, for which both callers of this struct give the time of the move.
        values.add(now);
        values.add(move.client_seed);
    }
};

}  // namespace

// Writes one matches row and one match_players row for each player, so it needs a transaction to
// be atomic. Result and cancel are left out of the column list, and reminded starts at 0.
void MatchRepository::insert(const Match& match) {
    StoredMatch stored(match);
    std::string current = match.current_player.value_or("");
    soci::indicator current_null = null_unless(match.current_player);
    // A new match was created when it was last updated, so one time serves both columns.
    long long created_at = match.updated_at;
    std::string seed = match.seed.value_or("");
    soci::indicator seed_null = null_unless(match.seed);
    session_ << "INSERT INTO matches (id, game_id, status, players, current_player, move_count, state, "
                "created_at, updated_at, reminded, fairness_seed, turn_hours, turn_started_at) VALUES (:id, "
                ":game_id, :status, :players, :current, :move_count, :state, :created_at, :updated_at, 0, "
                ":seed, :turn_hours, :turn_started_at)",
        soci::use(match.id), soci::use(match.game_id), soci::use(match.status), soci::use(stored.players),
        soci::use(current, current_null), soci::use(match.move_count), soci::use(match.state),
        soci::use(created_at), soci::use(match.updated_at), soci::use(seed, seed_null),
        soci::use(match.turn_hours), soci::use(match.turn_started_at);
    // The seat is the index in players: for players a and b the rows are (a, 0) and (b, 1). The
    // lists, active_count() and forget_player() find a user's matches through these rows, not
    // through the JSON column.
    for (int seat = 0; seat < static_cast<int>(match.players.size()); ++seat) {
        session_ << "INSERT INTO match_players (user_id, match_id, seat) VALUES (:user_id, :match_id, :seat)",
            soci::use(match.players[seat]), soci::use(match.id), soci::use(seat);
    }
}

// Expects a statement that is prepared over kColumns and has its input values exchanged, but isn't
// bound yet.
std::vector<Match> MatchRepository::fetch(soci::statement& statement) {
    Row row;
    row.bind(statement);
    statement.define_and_bind();
    // Executes without fetching; with true, the first row would already be consumed before the
    // loop asks for it.
    statement.execute(false);
    std::vector<Match> matches;
    while (statement.fetch()) {
        matches.push_back(row.decode());
    }
    return matches;
}

std::optional<Match> MatchRepository::find(const std::string& id) {
    return find_one(std::string("SELECT ") + kColumns + " FROM matches m WHERE m.id = :id", id);
}

std::optional<Match> MatchRepository::lock(const std::string& id) {
    // SQLite's BEGIN IMMEDIATE already holds the database's one write lock.
    if (dialect_ == Dialect::kSqlite) {
        return find(id);
    }
    // The row lock lasts until the transaction ends, so outside one it would be gone as soon as
    // the statement finished.
    return find_one(std::string("SELECT ") + kColumns + " FROM matches m WHERE m.id = :id FOR UPDATE", id);
}

std::optional<Match> MatchRepository::find_one(const std::string& query, const std::string& id) {
    // A statement run once: on PostgreSQL a prepared one costs two more round trips (prepare and
    // deallocate) on every move.
    soci::statement statement(session_);
    statement.alloc();
    statement.prepare(query, soci::details::st_one_time_query);
    statement.exchange(soci::use(id));
    std::vector<Match> matches = fetch(statement);
    // No row gives an empty optional, which callers take as an unknown id.
    return matches.empty() ? std::nullopt : std::optional(std::move(matches.front()));
}

// One changed row means success, none means the condition failed. If two writers both expect count
// 4, the first raises it to 5 and the second finds no row with 4. A change that keeps the count,
// such as a cancel, is shielded by the status condition instead.
bool MatchRepository::update(const Match& match, long long expected_move_count) {
    MatchUpdate values(match, expected_move_count);
    return run_kept(session_, kUpdate, [&](auto& bound) { values.bind(bound); }) == 1;
}

void MatchRepository::add_move(const std::string& match_id, const MoveRow& move, long long now) {
    // Built once, on the first call; the placeholders after :match_id follow the order of
    // MoveInsert::bind().
    static const std::string kInsertMove = std::string("INSERT INTO match_moves (") + kMoveColumns +
                                           ") VALUES (:match_id, :number, :player, :round, :kind, :dice, "
                                           ":held, :category, :points, :now, :client_seed)";
    MoveInsert values(move, now);
    run_kept(session_, kInsertMove, [&](auto& bound) {
        // The first column's value, which has to be added before the ten of MoveInsert.
        bound.add(match_id);
        values.bind(bound);
    });
}

bool MatchRepository::advance(const Match& match, long long expected_move_count, const MoveRow& move,
                              const std::vector<NotificationRow>& notifications) {
    // Several statements here, so the caller has to hold a transaction. The update goes first: if
    // it fails, nothing else has been written.
    if (dialect_ == Dialect::kSqlite) {
        if (!update(match, expected_move_count)) {
            return false;
        }
        add_move(match.id, move, match.updated_at);
        NotificationRepository stored(session_);
        for (const NotificationRow& notification : notifications) {
            stored.insert(notification);
        }
        return true;
    }
    // One statement, one round trip, and a commit of its own: the move and the notifications are
    // stored only if the update returns the row, that is if it found the count it expected. Prepared,
    // since parsing and planning it took a third of PostgreSQL's time per move.
    std::string query = std::string("WITH updated AS (") + kUpdate +
                        " RETURNING id), moved AS (INSERT INTO match_moves (" + kMoveColumns +
                        ") SELECT id, :number, :player, :round, :kind, :dice, :held, :category, :points, "
                        ":now, :client_seed FROM updated)";
    // Each notification gets its own part of the query under a name of its own, notice0, notice1
    // and so on, fed from the updated row. The text therefore varies with the number of
    // notifications.
    for (std::size_t i = 0; i < notifications.size(); ++i) {
        query += ", " + NotificationRepository::stored_parts("notice" + std::to_string(i), "updated");
    }
    // Counts 1 or 0. PostgreSQL runs the inserting parts to their end even though this final
    // SELECT doesn't read them.
    query += " SELECT COUNT(*) FROM updated";
    // Parameters are numbered by the order in which they are added: the update, the move, then the
    // notifications, as their parts stand in the query.
    PostgresParams values;
    MatchUpdate(match, expected_move_count).bind(values);
    MoveInsert(move, match.updated_at).bind(values);
    for (const NotificationRow& notification : notifications) {
        NotificationRepository::StoredValues{notification}.bind(values);
    }
    return run_prepared(session_, query, values) == 1;
}

std::vector<MoveRow> MatchRepository::moves(const std::string& match_id) {
    MoveRow move;
    std::string category;
    soci::indicator category_null{};
    soci::statement statement =
        (session_.prepare << "SELECT move_number, player, round, kind, dice, held, category, points, "
                             "client_seed FROM match_moves WHERE match_id = :match_id ORDER BY move_number",
         soci::use(match_id), soci::into(move.number), soci::into(move.player), soci::into(move.round),
         soci::into(move.kind), soci::into(move.dice), soci::into(move.held),
         soci::into(category, category_null), soci::into(move.points), soci::into(move.client_seed));
    // Runs without fetching, so that the loop below also gets the first row.
    statement.execute(false);
    std::vector<MoveRow> moves;
    while (statement.fetch()) {
        // The same variables receive every row, so the category is set or cleared each time, or a
        // move without one would keep that of an earlier move.
        move.category = category_null == soci::i_ok ? std::optional(category) : std::nullopt;
        moves.push_back(move);
    }
    return moves;
}

// status_condition is pasted into the SQL text, so it has to be a fixed condition, as both callers
// pass, and must never carry input. Matches changed at the same millisecond are ordered by id,
// which keeps the list stable between calls.
std::vector<Match> MatchRepository::of_user(const std::string& user_id, const char* status_condition,
                                            int limit) {
    soci::statement statement(session_);
    statement.alloc();
    statement.prepare(std::string("SELECT ") + kColumns +
                      " FROM match_players p JOIN matches m ON m.id = p.match_id WHERE p.user_id = :user_id "
                      "AND " +
                      status_condition + " ORDER BY m.updated_at DESC, m.id LIMIT :limit");
    // Bound by position: the user id stands before the limit in the query.
    statement.exchange(soci::use(user_id));
    statement.exchange(soci::use(limit));
    return fetch(statement);
}

std::vector<Match> MatchRepository::active_of(const std::string& user_id, int limit) {
    return of_user(user_id, "m.status = 'active'", limit);
}

int MatchRepository::active_count(const std::string& user_id) {
    int count = 0;
    session_ << "SELECT COUNT(*) FROM match_players p JOIN matches m ON m.id = p.match_id "
                "WHERE p.user_id = :user_id AND m.status = 'active'",
        soci::use(user_id), soci::into(count);
    return count;
}

std::vector<Match> MatchRepository::closed_of(const std::string& user_id, int limit) {
    return of_user(user_id, "m.status <> 'active'", limit);
}

// Takes no locks, so a match may have moved on by the time its id is used; whoever acts on it has
// to check again under lock().
std::vector<std::string> MatchRepository::idle_since(int turn_hours, long long cutoff, bool unreminded_only,
                                                     int limit) {
    std::string id;
    // reminded holds 0 or 1, so a ceiling of 0 keeps the unreminded matches and 1 keeps both
    // kinds, with one query text for the two cases.
    int reminded_ceiling = unreminded_only ? 0 : 1;
    soci::statement statement =
        (session_.prepare << "SELECT id FROM matches WHERE status = 'active' AND turn_hours = :turn_hours "
                             "AND updated_at <= :cutoff AND reminded <= :reminded ORDER BY updated_at "
                             "LIMIT :limit",
         soci::use(turn_hours), soci::use(cutoff), soci::use(reminded_ceiling), soci::use(limit),
         soci::into(id));
    statement.execute(false);
    std::vector<std::string> ids;
    while (statement.fetch()) {
        ids.push_back(id);
    }
    return ids;
}

// The matches go first, because finding them needs the user's match_players rows, which the next
// statement deletes. With players a and b, forgetting a keeps the match for b; forgetting b later
// finds no other seat and deletes it.
void MatchRepository::forget_player(const std::string& user_id) {
    session_
        << "DELETE FROM matches WHERE id IN (SELECT match_id FROM match_players WHERE user_id = :user_id) "
           "AND NOT EXISTS (SELECT 1 FROM match_players o WHERE o.match_id = matches.id "
           "AND o.user_id <> :other)",
        soci::use(user_id), soci::use(user_id);
    session_ << "DELETE FROM match_players WHERE user_id = :user_id", soci::use(user_id);
    session_ << "DELETE FROM match_nudges WHERE user_id = :user_id", soci::use(user_id);
}

std::optional<long long> MatchRepository::last_nudge(const std::string& match_id,
                                                     const std::string& user_id) {
    long long nudged_at = 0;
    soci::indicator indicator = soci::i_null;
    session_ << "SELECT nudged_at FROM match_nudges WHERE match_id = :match_id AND user_id = :user_id",
        soci::use(match_id), soci::use(user_id), soci::into(nudged_at, indicator);
    // Without a row, got_data() is false and the answer is empty, which means that the user hasn't
    // nudged in this match.
    return session_.got_data() && indicator == soci::i_ok ? std::optional(nudged_at) : std::nullopt;
}

// Keeps one row for each match and user: a later nudge overwrites the time of the earlier one. ON
// CONFLICT needs a unique key over exactly these two columns.
void MatchRepository::record_nudge(const std::string& match_id, const std::string& user_id, long long now) {
    session_ << "INSERT INTO match_nudges (match_id, user_id, nudged_at) VALUES (:match_id, :user_id, :now) "
                "ON CONFLICT (match_id, user_id) DO UPDATE SET nudged_at = excluded.nudged_at",
        soci::use(match_id), soci::use(user_id), soci::use(now);
}

}  // namespace tolvani
