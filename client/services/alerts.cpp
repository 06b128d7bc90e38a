/*
 * Turns a server notification into at most one alert. handle() reads the content, waits for the
 * backend to give the name and, for a chat message, its first line, and lets _describe choose
 * topic and texts by code. Only then does it look at the page shown and the window's state, which
 * decide between silence, a desktop notification and the notice signal. A sound follows only where
 * one of the two was given.
 */
#include "services/alerts.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "platform/notifier.h"
#include "services/backend.h"
#include "services/settings.h"

namespace {

const QString SOMEONE = QStringLiteral("Jemand");

// Content that is not a JSON object gives an empty one, so the lookups in it yield empty strings
// or their fallback.
QJsonObject content_of(const ServerNotification& notification) {
    return QJsonDocument::fromJson(notification.content.toUtf8()).object();
}

// The null test comes first and guards the two calls after it; no window counts as background.
bool in_background(const QWidget* window) {
    return !window || !window->isActiveWindow() || window->isMinimized();
}

}  // namespace

// The four services are held by reference and have to outlive this object.
Alerts::Alerts(Backend& backend, Settings& settings, Notifier& notifier, SoundPlayer& sounds, QObject* parent)
    : QObject(parent), _backend(backend), _settings(settings), _notifier(notifier), _sounds(sounds) {
    connect(&_notifier, &Notifier::clicked, this, &Alerts::open_requested);
}

bool Alerts::shows(const QString& shown, const QString& topic) {
    // Everything after the first colon: "chat:42" gives "42", so shown "friend:42" matches it.
    // "match:42" also gives "42" but equals neither user topic, and "friends" gives an empty
    // string; for both only equality counts.
    const QString user = topic.section(':', 1);
    const bool about_a_user = topic == chat_topic(user) || topic == friend_topic(user);
    return shown == topic || (about_a_user && (shown == chat_topic(user) || shown == friend_topic(user)));
}

// GCC 12 miscompiles co_await inside a conditional expression: the waits stay plain statements.
QCoro::Task<> Alerts::handle(ServerNotification notification, ShownTopic shown, QWidget* window) {
    // The window may be destroyed during the waits below, so from here on it is used only through
    // this pointer.
    const QPointer<QWidget> open(window);
    const QJsonObject content = content_of(notification);
    // Friend notifications name the other user in their content as well.
    const QString user = content.value("user_id").toString(notification.sender_id);
    QString name = SOMEONE;
    // Without an id nothing is asked of the backend and the name stays "Jemand".
    if (!user.isEmpty()) {
        name = co_await _name(user);
    }
    QString line;
    // Other codes need no line and are spared the second request.
    if (notification.code == Backend::NOTIFY_CHAT_MESSAGE) {
        line = co_await _first_line(content.value("channel_id").toString(), user);
    }
    const std::optional<Alert> alert = _describe(notification.code, content, user, name, line);
    // Asked only now, since the user may have moved on to the page meanwhile; a window that went is
    // no one's to alert.
    if (!alert || !open || (shows(shown(), alert->topic) && alert->shown_by_its_page)) {
        co_return;
    }
    if (in_background(open)) {
        _notifier.show(alert->topic, alert->title, alert->body);
        QApplication::alert(open);
    } else if (!alert->notice.isEmpty()) {
        emit notice(alert->notice, alert->topic);
    } else {
        // Returns before the sound: with the window in front, an alert without a notice, such as
        // the end of a match, is fully silent.
        co_return;
    }
    if (alert->sound && _settings.sounds()) {
        _sounds.play(*alert->sound);
    }
}

// Fields an entry leaves out keep their defaults: an empty notice, no sound, and an alert that its
// own page makes needless.
std::optional<Alerts::Alert> Alerts::_describe(int code, const QJsonObject& content, const QString& user,
                                               const QString& name, const QString& line) {
    const QString match = content.value("matchId").toString();
    switch (code) {
        case Backend::NOTIFY_INVITE: {
            const QString text = QString("%1 fordert dich zu einer Partie heraus.").arg(name);
            return Alert{.topic = match_topic(match), .title = "Neue Partie", .body = text, .notice = text};
        }
        case Backend::NOTIFY_YOUR_TURN: {
            const QString text = QString("%1 hat gezogen.").arg(name);
            return Alert{.topic = match_topic(match),
                         .title = "Du bist dran",
                         .body = text,
                         .notice = "Du bist dran: " + text,
                         .sound = SoundPlayer::Sound::Turn};
        }
        case NOTIFY_NUDGE: {
            const QString text = QString("%1 hat dich angestupst: Du bist dran.").arg(name);
            return Alert{.topic = match_topic(match),
                         .title = "Angestupst",
                         .body = text,
                         .notice = text,
                         .sound = SoundPlayer::Sound::Turn,
                         .shown_by_its_page = false};
        }
        // Without a notice, so told only while the window is in the background.
        case Backend::NOTIFY_GAME_OVER:
            return Alert{.topic = match_topic(match),
                         .title = "Partie beendet",
                         .body = "Eine deiner Partien ist zu Ende."};
        case Backend::NOTIFY_CHAT_MESSAGE: {
            return Alert{.topic = chat_topic(user),
                         .title = name,
                         .body = line,
                         .notice = QString("%1: %2").arg(name, line),
                         .sound = SoundPlayer::Sound::Message};
        }
        // Leads to the list of friends and requests, not to the sender's page, and likewise has no
        // notice.
        case Backend::NOTIFY_FRIEND_REQUEST:
            return Alert{.topic = FRIENDS_TOPIC,
                         .title = "Freundschaftsanfrage",
                         .body = QString("%1 möchte mit dir befreundet sein.").arg(name)};
        case Backend::NOTIFY_FRIEND_ACCEPTED: {
            const QString text = QString("%1 hat deine Freundschaftsanfrage angenommen.").arg(name);
            return Alert{
                .topic = friend_topic(user), .title = "Anfrage angenommen", .body = text, .notice = text};
        }
        default:
            return std::nullopt;
    }
}

QCoro::Task<QString> Alerts::_name(QString user_id) {
    const QStringList ids{user_id};
    const QHash<QString, UserRecord> users = co_await _backend.get_users(ids);
    // An id missing from the answer gives a default record, from which name_of then makes the
    // name.
    co_return Backend::name_of(users.value(user_id));
}

// The newest message of the channel, when it is the sender's; a message of several lines shows its
// first.
QCoro::Task<QString> Alerts::_first_line(QString channel_id, QString sender_id) {
    const CallResult listed = co_await _backend.list_chat_messages(channel_id, 1);
    // By the time of the answer the newest message can be another one, such as the user's own
    // reply. Then, as after a failed or empty answer, a general text stands in.
    if (!listed.ok || listed.messages.isEmpty() || listed.messages.last().sender_id != sender_id) {
        co_return QString("Neue Nachricht");
    }
    // "Hallo\nBist du da?" becomes "Hallo".
    co_return listed.messages.last().text.section('\n', 0, 0).trimmed();
}
