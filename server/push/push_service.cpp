/*
 * Turns notifications into push messages and sends them from a fixed set of threads, each with an
 * HTTP client of its own. send() filters and queues on the caller's thread, a sender takes the
 * user whose turn it is, and deliver() looks up that user's tokens and sends to each. mutex_
 * guards the queues, the turns, the counters and the stop flags, and is released around database
 * and network work. A user is either listed once in turns_ or marked as sending, which keeps two
 * senders off the same queue. The threads must be joined through stop() before the object goes
 * away.
 */
#include "push/push_service.h"

#include <algorithm>
#include <boost/json.hpp>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "core/log.h"
#include "core/status.h"
#include "push/push_token_repository.h"

namespace tolvani {
namespace {

constexpr std::size_t kMaxTokenBytes = 4096;

// The push text of each pushed code; other notifications stay in the app.
std::optional<std::string_view> body_for(NotificationCode code) {
    // There is no default case, so compilers can warn when a new code has not been given a text or
    // been left out on purpose.
    switch (code) {
        case NotificationCode::kInvite:
            return "Du wurdest zu einer neuen Partie eingeladen.";
        case NotificationCode::kYourTurn:
            return "Deine Mitspieler warten auf deinen Zug.";
        case NotificationCode::kGameOver:
            return "Sieh dir an, wie die Partie ausgegangen ist.";
        case NotificationCode::kChatMessage:
            return "Du hast eine neue Nachricht.";
        case NotificationCode::kTurnReminder:
            return "Eine Partie wartet schon länger auf deinen Zug.";
        case NotificationCode::kNudge:
            return "Ein Mitspieler stupst dich an: Du bist am Zug.";
        case NotificationCode::kFriendRequest:
        case NotificationCode::kFriendAccepted:
            break;
    }
    return std::nullopt;
}

// The title is the notification's subject; the data carry the code and the content's texts.
PushMessage message_for(const Notification& notice, std::string_view body) {
    PushMessage message{
        notice.subject, std::string(body), {{"code", std::to_string(number_of(notice.code))}}};
    // With an error code parse() does not throw: malformed or empty content still gives a message,
    // with just the code as data.
    boost::system::error_code error;
    boost::json::value content = boost::json::parse(notice.content, error);
    if (!error && content.is_object()) {
        for (const auto& [key, value] : content.get_object()) {
            // Only strings at the top level are copied: {"game":"a","round":3} adds "game" and
            // leaves out "round".
            if (value.is_string()) {
                message.data[key] = std::string(value.get_string());
            }
        }
    }
    return message;
}

// A null client is the off switch that enabled(), the constructor and send() test. A credentials
// file that is named but cannot be loaded throws, and so fails the construction of the service.
std::unique_ptr<FcmClient> make_client(const PushSettings& settings) {
    if (settings.credentials_file.empty()) {
        log::push().info("no credentials configured, push messages are off");
        return nullptr;
    }
    return std::make_unique<FcmClient>(ServiceAccount::load(settings.credentials_file), settings.api_url,
                                       settings.token_url);
}

}  // namespace

// make_client() gets the parameter, not settings_: fcm_ is declared before settings_ and is
// therefore initialised first.
PushService::PushService(Database& database, const PushSettings& settings)
    : database_(database), fcm_(make_client(settings)), settings_(settings) {
    if (!fcm_) {
        return;
    }
    // A setting of 0 still gives one sender; without any, queued pushes would wait for ever.
    unsigned senders = std::max(settings_.senders, 1u);
    for (unsigned i = 0; i < senders; ++i) {
        clients_.push_back(std::make_unique<HttpClient>());
    }
    try {
        for (const std::unique_ptr<HttpClient>& client : clients_) {
            // The thread starts at once and may use every member it needs, because senders_ is
            // declared last. It holds a reference to the client itself, which stays put behind its
            // unique_ptr.
            senders_.emplace_back([this, &http = *client] { run_sender(http); });
        }
    } catch (...) {
        // The destructor does not run for a half-built object, and destroying a joinable
        // std::thread ends the process, so the threads already started are joined here first.
        stop(std::chrono::steady_clock::now());
        throw;
    }
}

PushService::~PushService() {
    stop(std::chrono::steady_clock::now());
}

boost::asio::awaitable<void> PushService::register_token(Caller caller, std::string token) {
    // The size is counted in bytes: 4096 pass, 4097 do not. The check comes before any database
    // work.
    if (token.empty() || token.size() > kMaxTokenBytes) {
        throw ApiError(StatusCode::kInvalidArgument, "Das Gerät hat kein gültiges Push-Token geliefert.");
    }
    // One transaction covers the three statements of save(). The lambda may refer to token and
    // caller because the coroutine's frame keeps both until the await is over.
    co_await database_.transact([&](soci::session& session) {
        PushTokenRepository(session).save(token, caller.user_id, caller.session_id, unix_millis(),
                                          kTokensPerUser);
    });
}

boost::asio::awaitable<void> PushService::unregister(Caller caller) {
    co_await database_.run([&](soci::session& session) {
        PushTokenRepository(session).remove_of_session(caller.user_id, caller.session_id);
    });
}

void PushService::send(std::vector<Notification> notices) {
    // Filtering comes first so that codes without a text take no room in the queues, and so that
    // deliver() can dereference body_for() without a check.
    std::erase_if(notices, [](const Notification& notice) { return !body_for(notice.code); });
    if (!fcm_ || notices.empty()) {
        return;
    }
    std::unique_lock lock(mutex_);
    // Tested under the lock, so that nothing is queued after stop() has emptied the queues.
    if (stopping_) {
        return;
    }
    for (Notification& notice : notices) {
        auto [entry, added] = queues_.try_emplace(notice.user_id);
        UserQueue& queue = entry->second;
        // Taken before the queue changes. A user already in rotation must not enter turns_ again:
        // a second entry would let two senders work on one user and break the order of the pushes.
        const bool in_rotation = queue.sending || !queue.notices.empty();
        // The user's own limit is tested first because a swap leaves the total as it was: with 20
        // of 20 queued, one goes and one comes, even when the whole queue is full. Testing for an
        // empty queue keeps pop_front() valid for a limit of 0, which thus works like 1.
        if (!queue.notices.empty() && queue.notices.size() >= settings_.queued_per_user) {
            // The user's newest pushes matter more than the oldest.
            queue.notices.pop_front();
            --queued_;
            count_overflow(lock);
        } else if (queued_ >= settings_.queued_in_all) {
            // A new entry without a notice would not get a turn, and it is after a turn that
            // run_sender() erases entries, so it would stay in the map.
            if (added) {
                queues_.erase(entry);
            }
            count_overflow(lock);
            continue;
        }
        queue.notices.push_back(std::move(notice));
        ++queued_;
        if (!in_rotation) {
            turns_.push_back(entry->first);
            work_ready_.notify_one();
        }
    }
}

// Callers must hold mutex_; taking the lock as a parameter shows that at each call.
void PushService::count_overflow(std::unique_lock<std::mutex>&) {
    // One line at most every ten seconds however long a flood lasts; stop() tells the rest.
    ++overflow_unlogged_;
    auto now = std::chrono::steady_clock::now();
    // The first drop is logged at once. If five more follow within ten seconds and another comes
    // after them, that one logs 6.
    if (!overflow_logged_at_ || now - *overflow_logged_at_ >= std::chrono::seconds(10)) {
        log::push().warn("push queue full: dropped {} push messages (at most {} queued per user, {} in all)",
                         overflow_unlogged_, settings_.queued_per_user, settings_.queued_in_all);
        overflow_unlogged_ = 0;
        overflow_logged_at_ = now;
    }
}

void PushService::stop(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // Without threads there is nothing to wait for, and once a stop has begun the threads must not
    // be joined a second time.
    if (stop_begun_ || senders_.empty()) {
        stopping_ = true;
        return;
    }
    stop_begun_ = true;
    // The wait releases the lock while stopping_ is still false, so senders go on working and
    // send() still accepts pushes. A deadline already past just tests the condition once.
    idle_.wait_until(lock, deadline, [this] { return queued_ == 0 && sending_ == 0; });
    stopping_ = true;
    std::size_t dropped = queued_;
    std::size_t cut_off = sending_;
    std::size_t overflow = std::exchange(overflow_unlogged_, 0);
    queues_.clear();
    turns_.clear();
    queued_ = 0;
    // The senders need the mutex to see stopping_ and return; holding it through the joins would
    // deadlock.
    lock.unlock();
    work_ready_.notify_all();
    for (const std::unique_ptr<HttpClient>& client : clients_) {
        client->cancel();
    }
    for (std::thread& sender : senders_) {
        sender.join();
    }
    if (dropped + cut_off + overflow > 0) {
        log::push().warn(
            "stopping: dropped {} queued push messages, cut off {} in flight ({} more dropped before, "
            "the queue being full)",
            dropped, cut_off, overflow);
    }
}

void PushService::run_sender(HttpClient& http) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a notification sent while this thread was
        // busy is not lost.
        work_ready_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
        if (stopping_) {
            return;
        }
        std::string user_id = std::move(turns_.front());
        turns_.pop_front();
        // at() and front() rely on the rule that each user in turns_ has an entry with at least
        // one notice.
        UserQueue& queue = queues_.at(user_id);
        Notification notice = std::move(queue.notices.front());
        queue.notices.pop_front();
        queue.sending = true;
        --queued_;
        ++sending_;
        lock.unlock();
        try {
            deliver(http, notice);
        } catch (const std::exception& error) {
            log::push().error("{}", error.what());
        }
        lock.lock();
        --sending_;
        // This must come before the lookup: stop() has cleared queues_, so there is no entry left
        // to find.
        if (stopping_) {
            return;
        }
        auto entry = queues_.find(user_id);
        entry->second.sending = false;
        if (entry->second.notices.empty()) {
            queues_.erase(entry);
        } else {
            // Going to the back lets others in between: with one sender, three pushes for A and
            // one for B go out as A, B, A, A.
            turns_.push_back(std::move(user_id));
            work_ready_.notify_one();
        }
        if (queued_ == 0 && sending_ == 0) {
            idle_.notify_all();
        }
    }
}

void PushService::deliver(HttpClient& http, const Notification& notice) {
    auto lookup = [&](soci::session& session) {
        return PushTokenRepository(session).newest_tokens_of(notice.user_id, kTokensPerUser);
    };
    // Tokens are read at sending time, so devices registered or removed while the push was queued
    // are taken into account.
    std::vector<std::string> tokens = database_.with_session(lookup);
    PushMessage message = message_for(notice, *body_for(notice.code));
    for (const std::string& token : tokens) {
        if (fcm_->send(http, token, message) == PushOutcome::kTokenGone) {
            // The removal names the user too, so a token that another user has registered in the
            // meantime stays.
            auto drop = [&](soci::session& session) {
                PushTokenRepository(session).remove(token, notice.user_id);
            };
            database_.with_write(drop);
        }
    }
}

}  // namespace tolvani
