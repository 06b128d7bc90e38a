#include "push/push_service.h"

#include <boost/asio/post.hpp>
#include <boost/json.hpp>
#include <optional>

#include "core/clock.h"
#include "core/log.h"
#include "core/status.h"
#include "push/push_token_repository.h"

namespace tolvani {
namespace {

constexpr std::size_t kMaxTokenBytes = 4096;

// The push text of each pushed code; other notifications stay in the app.
std::optional<std::string_view> body_for(NotificationCode code) {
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
    boost::system::error_code error;
    boost::json::value content = boost::json::parse(notice.content, error);
    if (!error && content.is_object()) {
        for (const auto& [key, value] : content.get_object()) {
            if (value.is_string()) {
                message.data[key] = std::string(value.get_string());
            }
        }
    }
    return message;
}

std::unique_ptr<FcmClient> make_client(const PushSettings& settings) {
    if (settings.credentials_file.empty()) {
        log::push().info("no credentials configured, push messages are off");
        return nullptr;
    }
    return std::make_unique<FcmClient>(ServiceAccount::load(settings.credentials_file), settings.api_url,
                                       settings.token_url);
}

}  // namespace

PushService::PushService(Database& database, const PushSettings& settings)
    : database_(database), fcm_(make_client(settings)) {}

PushService::~PushService() {
    worker_.join();
}

boost::asio::awaitable<void> PushService::register_token(Caller caller, std::string token) {
    if (token.empty() || token.size() > kMaxTokenBytes) {
        throw ApiError(StatusCode::kInvalidArgument, "Das Gerät hat kein gültiges Push-Token geliefert.");
    }
    co_await database_.run([&](soci::session& session) {
        PushTokenRepository(session).save(token, caller.user_id, caller.session_id, unix_seconds());
    });
}

boost::asio::awaitable<void> PushService::unregister(Caller caller) {
    co_await database_.run([&](soci::session& session) {
        PushTokenRepository(session).remove_of_session(caller.user_id, caller.session_id);
    });
}

void PushService::send(std::vector<Notification> notices) {
    std::erase_if(notices, [](const Notification& notice) { return !body_for(notice.code); });
    if (!fcm_ || notices.empty()) {
        return;
    }
    boost::asio::post(worker_, [this, notices = std::move(notices)] {
        for (const Notification& notice : notices) {
            try {
                deliver(notice);
            } catch (const std::exception& error) {
                log::push().error("{}", error.what());
            }
        }
    });
}

void PushService::deliver(const Notification& notice) {
    auto lookup = [&](soci::session& session) {
        return PushTokenRepository(session).tokens_of(notice.user_id);
    };
    std::vector<std::string> tokens = database_.with_session(lookup);
    PushMessage message = message_for(notice, *body_for(notice.code));
    for (const std::string& token : tokens) {
        if (fcm_->send(token, message) == PushOutcome::kUnregistered) {
            auto drop = [&](soci::session& session) {
                PushTokenRepository(session).remove(token, notice.user_id);
            };
            database_.with_write(drop);
        }
    }
}

}  // namespace tolvani
