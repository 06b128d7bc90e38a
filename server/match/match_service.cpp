/*
 * Carries out what players and timers do to a match: creating, moving, cancelling, nudging,
 * reminding and expiring. Database work runs in lambdas handed to Database, and a broken rule
 * leaves them as an ApiError. A move is worked out in memory by play() and then written by
 * record() on the condition that the stored move count is still the expected one; submit() tries
 * this on the copy in recent_ first and falls back on the stored match. Other changes lock the
 * match inside a transaction. Notices are stored along with the change and pushed after the
 * database call has returned, so a failed change pushes nothing.
 */
#include "match/match_service.h"

#include <algorithm>
#include <set>

#include "core/clock.h"
#include "core/ids.h"
#include "core/status.h"
#include "fairness/fairness.h"
#include "match/match_json.h"
#include "match/match_repository.h"

namespace tolvani {
namespace bj = boost::json;
namespace {

ApiError unknown_match() {
    return ApiError(StatusCode::kNotFound, "Diese Partie gibt es nicht.");
}

ApiError match_over() {
    return ApiError(StatusCode::kFailedPrecondition, "Diese Partie ist schon zu Ende.");
}

// kAborted, unlike the failed preconditions around it, stands for a lost race: after a reload the
// same wish may succeed.
ApiError moved_on() {
    return ApiError(StatusCode::kAborted,
                    "Die Partie ist inzwischen weitergegangen. Lade sie neu und versuche es noch einmal.");
}

// Counts friends, not players: a limit of four players arrives here as 3. One friend needs the
// singular sentence.
ApiError too_many_opponents(std::size_t most) {
    return ApiError(
        StatusCode::kInvalidArgument,
        most == 1 ? std::string("Bei diesem Spiel kann nur ein Freund mitspielen.")
                  : "Bei diesem Spiel können höchstens " + std::to_string(most) + " Freunde mitspielen.");
}

ApiError too_few_opponents(std::size_t fewest) {
    return ApiError(StatusCode::kInvalidArgument,
                    fewest == 1
                        ? std::string("Lade für dieses Spiel einen Freund ein.")
                        : "Lade für dieses Spiel mindestens " + std::to_string(fewest) + " Freunde ein.");
}

ApiError callers_turn() {
    return ApiError(StatusCode::kFailedPrecondition, "Du bist selbst am Zug.");
}

// The time until `at` in the words of a person: whole hours or minutes, rounded up.
std::string wait_in_words(long long from, long long at) {
    // Rounds up so that somebody who waits as long as told isn't refused again: 61,000 ms gives
    // (61,000 + 59,999) / 60,000 = 2 minutes. The lower bound of 1 avoids an answer of zero
    // minutes.
    long long minutes = std::max(1LL, (at - from + 59'999) / 60'000);
    if (minutes < 60) {
        return minutes == 1 ? "einer Minute" : std::to_string(minutes) + " Minuten";
    }
    // Rounded up as well: 61 minutes give (61 + 59) / 60 = 2 hours, while exactly 60 give one.
    long long hours = (minutes + 59) / 60;
    return hours == 1 ? "einer Stunde" : std::to_string(hours) + " Stunden";
}

// Refuses a nudge by `user_id` at `now` unless it is another player's turn and the interval has passed,
// since the turn began and since the user's own last nudge.
void check_nudge(const Match& match, const std::string& user_id, std::optional<long long> last_nudge_at,
                 long long now) {
    // Comes first, because the empty answer below is read as the caller's own turn, which would be
    // the wrong message for an ended match.
    if (!match.is_active()) {
        throw match_over();
    }
    std::optional<long long> possible_at = match.next_nudge_at(user_id, last_nudge_at);
    if (!possible_at) {
        throw callers_turn();
    }
    if (now < *possible_at) {
        // Adds "wieder" when the user has already nudged in this turn: with a turn begun at 1000,
        // a last nudge at 5000 counts, one at 500 belongs to an earlier turn.
        bool nudged_this_turn = last_nudge_at && *last_nudge_at > match.turn_started_at;
        throw ApiError(StatusCode::kFailedPrecondition,
                       "Du kannst erst in " + wait_in_words(now, *possible_at) +
                           (nudged_this_turn ? " wieder" : "") + " anstupsen.");
    }
}

// Gives the choice as stored.
int checked_turn_hours(std::int64_t turn_hours) {
    // Compares the 64-bit value before it is narrowed: 4294967320 cast to a 32-bit int would
    // become 24 and pass as a valid choice.
    if (std::find(kTurnHoursChoices.begin(), kTurnHoursChoices.end(), turn_hours) ==
        kTurnHoursChoices.end()) {
        throw ApiError(StatusCode::kInvalidArgument,
                       "Die Zeit pro Zug kann 24 Stunden, 3 Tage oder 7 Tage betragen.");
    }
    return static_cast<int>(turn_hours);
}

// An unknown id is the client's mistake here, whereas game_of() treats one in a stored match as an
// internal error.
const Game& offered_game(const GameRegistry& games, const std::string& game_id) {
    const Game* game = games.find(game_id);
    if (game == nullptr) {
        throw ApiError(StatusCode::kInvalidArgument, "Dieses Spiel gibt es nicht.");
    }
    return *game;
}

void check_opponents(const Game& game, const Caller& caller, const std::vector<std::string>& opponents) {
    PlayerLimits limits = game.player_limits();
    // The caller takes a seat too, hence the + 1: with a maximum of 4 players, three opponents
    // pass and a fourth is refused with the number 3.
    if (opponents.size() + 1 > limits.max) {
        throw too_many_opponents(limits.max - 1);
    }
    if (opponents.size() + 1 < limits.min) {
        throw too_few_opponents(limits.min - 1);
    }
    if (std::find(opponents.begin(), opponents.end(), caller.user_id) != opponents.end()) {
        throw ApiError(StatusCode::kInvalidArgument, "Du kannst dich nicht selbst einladen.");
    }
    // A set drops duplicates, so a smaller size reveals them: a, b, a leaves 2 of 3.
    if (std::set<std::string>(opponents.begin(), opponents.end()).size() != opponents.size()) {
        throw ApiError(StatusCode::kInvalidArgument, "Jeder Mitspieler kann nur einmal eingeladen werden.");
    }
}

// Expects match.state to be the final one already. The stable sort keeps seat order among equal
// scores: a 10, b 20, c 10 rank as b, a, c.
MatchResult result_of(const Match& match, const Game& game) {
    MatchResult result;
    result.scores = game.scores(match.state, match.players);
    result.ranking = match.players;
    std::stable_sort(
        result.ranking.begin(), result.ranking.end(),
        [&](const std::string& a, const std::string& b) { return result.scores[a] > result.scores[b]; });
    return result;
}

// A finished solo match also records the player's best score.
bool ends_solo(const Match& match) {
    // play() sets the result on the finishing move, so a solo match that was cancelled doesn't
    // count.
    return match.result && match.players.size() == 1;
}

}  // namespace

MatchService::MatchService(Database& database, SocialApi& social, NoticeSender& notices,
                           const GameRegistry& games, const Clock& clock)
    : database_(database), social_(social), notices_(notices), games_(games), clock_(clock) {}

// Games must stay registered as long as matches of them are stored. The exception isn't an
// ApiError, so submit_on_recent() doesn't take it for a stale copy.
const Game& MatchService::game_of(const Match& match) const {
    const Game* game = games_.find(match.game_id);
    if (game == nullptr) {
        throw std::runtime_error("stored match of an unknown game: " + match.game_id);
    }
    return *game;
}

// An empty list passes, which is what lets a solo match through.
void MatchService::require_friends(soci::session& session, const Caller& caller,
                                   const std::vector<std::string>& opponents) {
    for (const std::string& opponent : opponents) {
        // An unknown user is no friend either, so the answer tells nothing about which ids exist.
        if (!social_.are_friends(session, caller.user_id, opponent)) {
            throw ApiError(StatusCode::kPermissionDenied,
                           "Du kannst nur Freunde einladen, mit denen du gegenseitig befreundet bist.");
        }
    }
}

// Expects the caller at index 0, where create() puts them, because the index chooses between the
// two messages. A player one below the limit may still start a match; one at the limit may not.
void MatchService::require_room_for_a_match(soci::session& session, const std::vector<std::string>& players) {
    MatchRepository matches(session, database_.dialect());
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (matches.active_count(players[i]) < kMaxActiveMatches) {
            continue;
        }
        throw ApiError(StatusCode::kResourceExhausted,
                       i == 0 ? "Du hast schon 300 laufende Spiele. Beende zuerst eines davon."
                              : "Ein Mitspieler hat schon zu viele laufende Spiele. Versuche es später noch "
                                "einmal.");
    }
}

// With lock set, the match can't change until the transaction ends, which suits a check followed
// by a write. Without it the copy may be outdated at once, which is enough for reading and for
// moves, whose conditional write notices a change.
Match MatchService::owned_match(soci::session& session, const std::string& match_id,
                                const std::string& user_id, bool lock) {
    MatchRepository matches(session, database_.dialect());
    std::optional<Match> match = lock ? matches.lock(match_id) : matches.find(match_id);
    // A stranger learns nothing, not even that the match exists.
    if (!match || !match->has_player(user_id)) {
        throw unknown_match();
    }
    return std::move(*match);
}

// Turns a lost race into an exception, so that the steps after it, such as storing notices, don't
// run.
void MatchService::save(soci::session& session, const Match& match, long long expected_move_count) {
    if (!MatchRepository(session, database_.dialect()).update(match, expected_move_count)) {
        throw moved_on();
    }
}

// Call it after the write has succeeded, or the copy could hold a state that was never stored. An
// ended match is dropped, since no further move can be played on it.
void MatchService::remember(const Match& match) {
    if (match.is_active()) {
        recent_.remember(match);
    } else {
        recent_.forget(match.id);
    }
}

// Call it after the database call has returned: a push can't be taken back if the write fails.
Match MatchService::committed(Change change) {
    notices_.push(std::move(change.notices));
    return std::move(change.match);
}

boost::asio::awaitable<Match> MatchService::create(Caller caller, std::string game_id,
                                                   std::vector<std::string> opponents,
                                                   std::int64_t turn_hours) {
    // Checks that need no database come first, so a malformed request costs no transaction.
    const Game& game = offered_game(games_, game_id);
    check_opponents(game, caller, opponents);
    Match match;
    match.id = random_uuid();
    match.game_id = game_id;
    // The order of players is the order of seats, so the caller gets seat 0, and also the first
    // turn below.
    match.players.push_back(caller.user_id);
    match.players.insert(match.players.end(), opponents.begin(), opponents.end());
    match.current_player = caller.user_id;
    // Needs the complete player list, so it follows the two insertions above.
    match.state = game.initial_state(match.players);
    match.seed = fairness::new_seed();
    match.updated_at = clock_.now_millis();
    match.turn_started_at = match.updated_at;
    match.turn_hours = checked_turn_hours(turn_hours);
    // The checks, the match and its invites share one transaction, so no match is stored without
    // its invites. The new match isn't put into recent_; its first move reads it from the
    // database.
    Change change = co_await database_.transact([&](soci::session& session) {
        require_friends(session, caller, opponents);
        require_room_for_a_match(session, match.players);
        MatchRepository(session, database_.dialect()).insert(match);
        std::vector<Notification> invites = notices::invites(match, caller.user_id);
        notices_.store(session, invites);
        return Change{match, std::move(invites)};
    });
    co_return committed(std::move(change));
}

boost::asio::awaitable<MatchService::Seen> MatchService::get(Caller caller, std::string match_id) {
    co_return co_await database_.run([&](soci::session& session) {
        Match match = owned_match(session, match_id, caller.user_id, false);
        // Asked after owned_match(), so a caller who isn't a player has been refused by then.
        std::optional<long long> last_nudge_at =
            MatchRepository(session, database_.dialect()).last_nudge(match_id, caller.user_id);
        return Seen{std::move(match), last_nudge_at};
    });
}

boost::asio::awaitable<boost::json::object> MatchService::history(Caller caller, std::string match_id) {
    co_return co_await database_.run([&](soci::session& session) {
        // Refuses strangers before the moves are read, since moves() itself doesn't look at who
        // asks.
        Match match = owned_match(session, match_id, caller.user_id, false);
        return match_history(match, game_of(match),
                             MatchRepository(session, database_.dialect()).moves(match_id));
    });
}

// Works out a move without touching the database. The match comes by value and goes back in the
// result, so a refusal halfway leaves no half-played match behind. The caller still has to store
// the outcome under the same expected_move_count.
MatchService::Played MatchService::play(Match match, const Caller& caller, long long expected_move_count,
                                        const bj::object& move) {
    const Game& game = game_of(match);
    // Looks at the move alone, so a malformed one is refused whatever state the match is in.
    game.check_move(move);
    if (!match.is_active()) {
        throw match_over();
    }
    // Comes before the turn check, so a client that sends 7 while the match is at 8 is told to
    // reload, not that it isn't its turn.
    if (match.move_count != expected_move_count) {
        throw moved_on();
    }
    // An empty current player equals no user id, so it is refused here as well.
    if (match.current_player != caller.user_id) {
        throw ApiError(StatusCode::kFailedPrecondition, "Du bist gerade nicht am Zug.");
    }
    std::size_t seat = match.seat_of(caller.user_id);
    // The roll source is made from the match as it stood before this move; the state and the count
    // change only afterwards.
    PlayedMove played = game.apply(match.state, match.players, seat, move, RollSource(match));
    match.state = std::move(played.state);
    ++match.move_count;
    match.updated_at = clock_.now_millis();
    // Clears the way for a new reminder, since remind() skips a match whose flag is set.
    match.reminded = false;

    match.current_player = on_turn_after(match.players, seat, played.progress);

    std::vector<Notification> notices;
    // The turn start moves only when the turn passes on. A move within the same turn changes
    // updated_at but leaves it alone, so nudge waits are still counted from where the turn began.
    if (played.progress == Progress::kNextPlayer) {
        match.turn_started_at = match.updated_at;
        notices = notices::turn_begins(match, caller.user_id);
    } else if (played.progress == Progress::kFinished) {
        match.status = kStatusFinished;
        // Reads the scores from match.state, which already holds the state after this move, and
        // has to be set before the notices are made.
        match.result = result_of(match, game);
        notices = notices::game_over(match, caller.user_id);
    }
    // Uses the raised count: a move sent at count 4 is stored as number 5.
    played.row.number = match.move_count;
    return {{std::move(match), std::move(notices)}, std::move(played.row), std::move(played.view)};
}

void MatchService::record(soci::session& session, const Played& played, long long expected_move_count) {
    const Match& match = played.change.match;
    // Made before the write, because advance() stores the notifications together with the move.
    NotificationBatch notices = notices_.batch(played.change.notices);
    // The conditional update decides between moves sent at once: only one finds the count it expects.
    if (!MatchRepository(session, database_.dialect())
             .advance(match, expected_move_count, played.row, notices.stored)) {
        throw moved_on();
    }
    // Reached only if the move was stored, as a lost race has thrown above.
    notices_.deliver(session, notices);
    // The score is a write of its own after the move, which is why store_on() looks at the same
    // condition. Solo scores are kept under the game id with "_solo" appended.
    if (ends_solo(match)) {
        social_.write_best_score(session, match.game_id + "_solo", match.players.front(),
                                 match.result->scores.at(match.players.front()));
    }
}

// Chooses how record() is run. On SQLite both ways here lead through store(), which has already
// opened a transaction.
void MatchService::store_on(soci::session& session, const Played& played, long long expected_move_count) {
    auto record_played = [&](soci::session& same) { record(same, played, expected_move_count); };
    // Only the end of a solo match writes elsewhere too, which needs a transaction on PostgreSQL.
    if (database_.dialect() == Dialect::kPostgres && ends_solo(played.change.match)) {
        database_.in_transaction(session, record_played);
    } else {
        record_played(session);
    }
}

// On SQLite advance() is several statements, so they need the transaction; on PostgreSQL it is
// one, and a plain run avoids the extra round trips. played is held by reference, so the caller
// has to keep it alive until the await is over.
boost::asio::awaitable<void> MatchService::store(const Played& played, long long expected_move_count) {
    if (database_.dialect() == Dialect::kPostgres) {
        co_await database_.run(
            [&](soci::session& session) { store_on(session, played, expected_move_count); });
    } else {
        co_await database_.transact(
            [&](soci::session& session) { store_on(session, played, expected_move_count); });
    }
}

// An empty result isn't a refusal but a request to try again on the stored match, which submit()
// does.
boost::asio::awaitable<std::optional<MatchService::Played>> MatchService::submit_on_recent(
    const Caller& caller, const std::string& match_id, long long expected_move_count,
    const bj::object& move) {
    // Asks for the copy at the expected count. Without one, or for a caller who doesn't play in
    // it, the stored match has to decide, including on what the stranger is told.
    std::optional<Match> recent = recent_.find(match_id, expected_move_count);
    if (!recent || !recent->has_player(caller.user_id)) {
        co_return std::nullopt;
    }
    std::optional<Played> played;
    // Covers the rules as well as the write: on an old copy even "not your turn" may be wrong.
    try {
        played = play(std::move(*recent), caller, expected_move_count, move);
        co_await store(*played, expected_move_count);
    } catch (const ApiError& error) {
        // A database out of reach is no sign of a stale copy, and the move may have committed.
        if (error.code() == StatusCode::kUnavailable) {
            throw;
        }
        // The copy may be stale (a cancel, another node): a refusal is the database's to give.
        played.reset();
    }
    // Drops the copy that failed, so the next move doesn't start from it again.
    if (!played) {
        recent_.forget(match_id);
    }
    co_return played;
}

// Here a refusal is final and goes to the caller. The match is read without a lock on both
// databases; if it changes before the write, the expected count no longer fits and record() throws
// moved_on().
boost::asio::awaitable<MatchService::Played> MatchService::submit_on_stored(const Caller& caller,
                                                                            const std::string& match_id,
                                                                            long long expected_move_count,
                                                                            const bj::object& move) {
    if (database_.dialect() == Dialect::kPostgres) {
        // The read and the write share one trip to a database thread.
        co_return co_await database_.run([&](soci::session& session) {
            Played played = play(owned_match(session, match_id, caller.user_id, false), caller,
                                 expected_move_count, move);
            store_on(session, played, expected_move_count);
            return played;
        });
    }
    // On SQLite the rules run on the match as last committed, outside the write transaction, so that
    // the database's one writer only stores the outcome.
    Match match = co_await database_.run(
        [&](soci::session& session) { return owned_match(session, match_id, caller.user_id, false); });
    // Runs between two database calls and works on its own copy, so it holds up no other session.
    Played played = play(std::move(match), caller, expected_move_count, move);
    co_await store(played, expected_move_count);
    co_return played;
}

boost::asio::awaitable<MatchService::Moved> MatchService::submit(Caller caller, std::string match_id,
                                                                 long long expected_move_count,
                                                                 bj::object move) {
    // The write is one statement that commits on its own on PostgreSQL; with this node's copy of the
    // match it is the move's only round trip.
    std::optional<Played> played = co_await submit_on_recent(caller, match_id, expected_move_count, move);
    // The first attempt took the move by const reference, so it is still whole for the second.
    if (!played) {
        played = co_await submit_on_stored(caller, match_id, expected_move_count, move);
    }
    // After the store and before the match is moved away below; it replaces the copy with the new
    // state or drops it if the match has ended.
    remember(played->change.match);
    boost::json::object view = std::move(played->view);
    co_return Moved{committed(std::move(played->change)), std::move(view)};
}

// Expects an active match that the caller has locked within a transaction. It changes the match in
// place, so the caller can go on to return the cancelled state. An empty actor means that no
// player caused it, as in expire().
std::vector<Notification> MatchService::cancel_locked(soci::session& session, Match& match,
                                                      MatchCancel cancel, const std::string& actor) {
    // A cancel doesn't raise the count, so a copy on another node still matches it; the status
    // condition of the update is what stops a move played on that copy.
    long long expected_move_count = match.move_count;
    match.status = kStatusCancelled;
    match.current_player.reset();
    match.cancel = std::move(cancel);
    match.updated_at = clock_.now_millis();
    save(session, match, expected_move_count);
    // Made after the fields above are set, since the notices are built from the match as it ended.
    std::vector<Notification> notices = notices::game_over(match, actor);
    notices_.store(session, notices);
    return notices;
}

boost::asio::awaitable<Match> MatchService::cancel(Caller caller, std::string match_id) {
    Change change = co_await database_.transact([&](soci::session& session) {
        // Locked, so that no move can slip in between the check and the cancel.
        Match match = owned_match(session, match_id, caller.user_id, true);
        if (!match.is_active()) {
            throw match_over();
        }
        std::vector<Notification> notices =
            cancel_locked(session, match, {caller.user_id, std::string(kReasonAbandoned)}, caller.user_id);
        return Change{std::move(match), std::move(notices)};
    });
    // The match is no longer active, so this drops the copy from recent_.
    remember(change.match);
    co_return committed(std::move(change));
}

boost::asio::awaitable<long long> MatchService::nudge(Caller caller, std::string match_id) {
    auto [notices, next_nudge_at] = co_await database_.transact([&](soci::session& session) {
        // The lock makes two nudges sent at once take turns: the second sees the time recorded by
        // the first and is refused.
        Match match = owned_match(session, match_id, caller.user_id, true);
        MatchRepository matches(session, database_.dialect());
        long long now = clock_.now_millis();
        check_nudge(match, caller.user_id, matches.last_nudge(match_id, caller.user_id), now);
        matches.record_nudge(match_id, caller.user_id, now);
        std::vector<Notification> nudge = notices::nudge(match, caller.user_id);
        notices_.store(session, nudge);
        // Computed as if now were the last nudge, which it has just become. The answer can be
        // dereferenced because check_nudge() has ruled out the caller's own turn. The match row
        // itself stays unchanged, so a nudge doesn't put off the deadline.
        return std::pair(std::move(nudge), *match.next_nudge_at(caller.user_id, now));
    });
    notices_.push(std::move(notices));
    co_return next_nudge_at;
}

boost::asio::awaitable<std::vector<Match>> MatchService::active(Caller caller) {
    co_return co_await database_.run([&](soci::session& session) {
        // The limit is the number that require_room_for_a_match() enforces, so it doesn't cut the
        // list short.
        return MatchRepository(session, database_.dialect()).active_of(caller.user_id, kMaxActiveMatches);
    });
}

boost::asio::awaitable<std::vector<Match>> MatchService::closed(Caller caller) {
    co_return co_await database_.run([&](soci::session& session) {
        return MatchRepository(session, database_.dialect()).closed_of(caller.user_id, kClosedListLength);
    });
}

// Can be called on a mere suspicion: the deadline is checked again under the lock, and a match
// that has moved on or ended is left alone.
boost::asio::awaitable<void> MatchService::expire(std::string match_id) {
    std::vector<Notification> notices = co_await database_.transact([&](soci::session& session) {
        std::optional<Match> match = MatchRepository(session, database_.dialect()).lock(match_id);
        if (!match || !match->is_active() || match->turn_deadline() > clock_.now_millis()) {
            return std::vector<Notification>();
        }
        // Taken before cancel_locked() clears the current player, who is recorded as the one that
        // let the time run out.
        std::string idle_player = match->current_player.value_or("");
        return cancel_locked(session, *match, {idle_player, std::string(kReasonTimeout)}, "");
    });
    notices_.push(std::move(notices));
}

boost::asio::awaitable<void> MatchService::remind(std::string match_id) {
    std::vector<Notification> notices = co_await database_.transact([&](soci::session& session) {
        std::optional<Match> match = MatchRepository(session, database_.dialect()).lock(match_id);
        // The flag is read under the lock, so of two reminders running at once the second finds it
        // set and sends nothing.
        if (!match || !match->is_active() || match->reminded ||
            match->reminder_due_at() > clock_.now_millis()) {
            return std::vector<Notification>();
        }
        match->reminded = true;
        // Keeps the count and updated_at as they were: a reminder is no move and must not make the
        // match look recently played.
        save(session, *match, match->move_count);
        std::vector<Notification> reminder = notices::reminder(*match);
        notices_.store(session, reminder);
        return reminder;
    });
    notices_.push(std::move(notices));
}

// Runs in the caller's transaction and returns the notices unpushed, for the caller to push once
// that has committed. It has to come before MatchRepository::forget_player(), which deletes the
// rows that active_of() looks through.
std::vector<Notification> MatchService::cancel_all_of(soci::session& session, const std::string& user_id) {
    MatchRepository matches(session, database_.dialect());
    std::vector<Notification> notices;
    std::vector<Match> listed_matches = matches.active_of(user_id);
    // Locked in id order, so that two deletions sharing matches cannot deadlock.
    std::sort(listed_matches.begin(), listed_matches.end(),
              [](const Match& a, const Match& b) { return a.id < b.id; });
    for (const Match& listed : listed_matches) {
        // The list was read without locks, so each match is read again; one that ended meanwhile
        // is skipped. Solo matches are skipped too, as there is nobody to tell and forget_player()
        // deletes them.
        std::optional<Match> match = matches.lock(listed.id);
        if (!match || !match->is_active() || match->players.size() < 2) {
            continue;
        }
        std::vector<Notification> told =
            cancel_locked(session, *match, {user_id, std::string(kReasonAccountDeleted)}, user_id);
        notices.insert(notices.end(), told.begin(), told.end());
    }
    return notices;
}

}  // namespace tolvani
