#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/realtime_socket.h"
#include "platform/sound_player.h"

class Backend;
class Notifier;
class QWidget;
class Settings;

// Tells the user of what a server notification brings when it concerns something other than the
// page they look at (a nudge also there): while the window is in the background a desktop notification (one
// per match or chat, replaced) and a mark in the taskbar; while it is in front, for the codes worth an
// interruption, a notice inside the app. A turn and a message also play a short sound, unless sounds are off.
//
// Pages and notifications are named by topics: "match:<id>", "chat:<user id>", "friend:<user id>",
// and "friends" for the list of friends and requests.
class Alerts : public QObject {
    Q_OBJECT
  public:
    // The notification code of a nudge from another player of a match.
    static constexpr int NOTIFY_NUDGE = 6;

    static QString match_topic(const QString& match_id) { return "match:" + match_id; }
    static QString chat_topic(const QString& user_id) { return "chat:" + user_id; }
    static QString friend_topic(const QString& user_id) { return "friend:" + user_id; }
    static inline const QString FRIENDS_TOPIC = QStringLiteral("friends");

    // Whether a page of the shown topic shows what the other topic is about: the same topic, or the
    // chat and the friend page of one user, which both show that user.
    static bool shows(const QString& shown, const QString& topic);

    Alerts(Backend& backend, Settings& settings, Notifier& notifier, SoundPlayer& sounds,
           QObject* parent = nullptr);

    // The topic of the page on top at the moment of asking.
    using ShownTopic = std::function<QString()>;

    // window: the app's window, whose state decides between a desktop notification and a notice.
    QCoro::Task<> handle(ServerNotification notification, ShownTopic shown, QWidget* window);

  signals:
    // A notice to show inside the app; tapping it opens the topic.
    void notice(const QString& text, const QString& topic);
    // The user clicked a desktop notification: the window should come up on that topic.
    void open_requested(const QString& topic);

  private:
    struct Alert {
        QString topic;
        QString title;
        QString body;
        // Inside the app, when worth an interruption there.
        QString notice;
        std::optional<SoundPlayer::Sound> sound;
        // A nudge is news also on its match's page, which shows no nudges.
        bool shown_by_its_page = true;
    };

    // What the notification tells, given the name of the user it is about and, for a chat message,
    // its first line; none for codes that tell nothing new (a reminder, a chat request).
    static std::optional<Alert> _describe(int code, const QJsonObject& content, const QString& user,
                                          const QString& name, const QString& line);
    QCoro::Task<QString> _name(QString user_id);
    QCoro::Task<QString> _first_line(QString channel_id, QString sender_id);

    Backend& _backend;
    Settings& _settings;
    Notifier& _notifier;
    SoundPlayer& _sounds;
};
