// Friends and direct chat between two signed-in Backends against a real tolvani-server: requests and
// notifications, messages through the realtime connection, the stored history.
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include "server_fixture.h"
#include "signed_in_backend.h"
#include "test_device.h"
#include "test_users.h"

// Lets two users, each with a Backend of their own, become friends and write to each other in one
// direct chat. A request is awaited directly, while its effect on the other side arrives through
// the realtime connection and is collected by signal spies, so those checks poll with QTRY macros.
// Both sides have to join before they chat, and joining yields the channel id that sending and
// reading the history need. The helpers reduce notifications, messages and friend lists to plain
// values that can be compared.
class TestChat : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void friends_chat_with_each_other();
    void history_keeps_the_newest_50();

  private:
    // Two users, each connected, who share a direct chat.
    struct Pair {
        Pair(Device& device, const QString& server_cfg)
            : anna(device, server_cfg, unique_username("anna")),
              ben(device, server_cfg, unique_username("ben")) {}
        SignedInBackend anna;
        SignedInBackend ben;
    };
    static QString join(Backend& backend, const QString& other_id);

    // The history test writes more messages than people do in a minute.
    ServerFixture _server{{"--chat-messages-per-minute", "1000"}};
    TestDevice _device;
};

namespace {

// Looks through everything received so far instead of just the last entry, since other
// notifications may arrive before or after the expected one.
bool has_code(const QSignalSpy& notifications, int code) {
    return std::any_of(notifications.begin(), notifications.end(), [code](const QList<QVariant>& arguments) {
        return arguments.at(0).value<ServerNotification>().code == code;
    });
}

// Keeps the order of arrival, and gets each text through message_dict(), which unpacks the raw
// channel message.
QStringList texts_of(const QSignalSpy& received) {
    QStringList texts;
    for (const QList<QVariant>& arguments : received) {
        texts.append(Backend::message_dict(arguments.at(0).value<ChannelMessage>()).text);
    }
    return texts;
}

QStringList texts_of(const QList<ChatMessage>& messages) {
    QStringList texts;
    for (const ChatMessage& message : messages) {
        texts.append(message.text);
    }
    return texts;
}

// Asks the server anew on each call; -1 means that the user is not in the list.
int state_of(Backend& backend, const QString& user_id) {
    const CallResult listed = QCoro::waitFor(backend.list_friends());
    for (const FriendEntry& entry : listed.friends) {
        if (entry.id == user_id) {
            return entry.state;
        }
    }
    return -1;
}

}  // namespace

void TestChat::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// A failure is only logged here, so a caller notices it by the channel id it gets back.
QString TestChat::join(Backend& backend, const QString& other_id) {
    const CallResult joined = QCoro::waitFor(backend.join_direct_chat(other_id));
    if (!joined.ok) {
        qWarning("join failed: %s", qPrintable(joined.error));
    }
    return joined.channel_id;
}

void TestChat::friends_chat_with_each_other() {
    Pair pair(_device, _server.config_path());
    Backend& anna = *pair.anna;
    Backend& ben = *pair.ben;
    // The spies are set up before the sockets connect, so no early notification or message is
    // missed.
    QSignalSpy anna_notified(&anna, &Backend::notification_received);
    QSignalSpy ben_notified(&ben, &Backend::notification_received);
    QSignalSpy anna_received(&anna, &Backend::chat_message_received);
    QSignalSpy ben_received(&ben, &Backend::chat_message_received);
    QVERIFY(QCoro::waitFor(anna.connect_socket()));
    QVERIFY(QCoro::waitFor(ben.connect_socket()));

    QVERIFY(QCoro::waitFor(anna.add_friend_by_username(ben.me()->username)).ok);
    QTRY_VERIFY(has_code(ben_notified, Backend::NOTIFY_FRIEND_REQUEST));
    QCOMPARE(state_of(ben, anna.user_id()), Backend::FRIEND_INVITE_RECEIVED);
    // Adding someone whose request is waiting accepts it, which makes the friendship mutual.
    QVERIFY(QCoro::waitFor(ben.add_friend_by_id(anna.user_id())).ok);
    QTRY_VERIFY(has_code(anna_notified, Backend::NOTIFY_FRIEND_ACCEPTED));
    QCOMPARE(state_of(anna, ben.user_id()), Backend::FRIEND_MUTUAL);

    const QString channel = join(anna, ben.user_id());
    QVERIFY(!channel.isEmpty());
    // Both sides must arrive at the same channel, whoever joins first.
    QCOMPARE(join(ben, anna.user_id()), channel);
    QVERIFY(QCoro::waitFor(anna.send_chat_message(channel, "Hallo Ben")).ok);
    // Ben answers only after the first message has reached him, which fixes the order compared
    // below.
    QTRY_COMPARE(ben_received.count(), 1);
    QVERIFY(QCoro::waitFor(ben.send_chat_message(channel, "Hallo Anna")).ok);

    // Both see both messages arrive, their own ones included, in the order they were sent.
    const QStringList expected{"Hallo Ben", "Hallo Anna"};
    QTRY_COMPARE(texts_of(anna_received), expected);
    QTRY_COMPARE(texts_of(ben_received), expected);
    QTRY_VERIFY(has_code(ben_notified, Backend::NOTIFY_CHAT_MESSAGE));

    const CallResult history = QCoro::waitFor(ben.list_chat_messages(channel));
    QVERIFY(history.ok);
    QCOMPARE(texts_of(history.messages), expected);
    QCOMPARE(history.messages[0].sender_id, anna.user_id());
    QCOMPARE(history.messages[1].sender_id, ben.user_id());
    QCOMPARE(history.messages[0].channel_id, channel);
    QVERIFY(!history.messages[0].id.isEmpty());
    // Taken after both messages were stored, so neither time should lie ahead of it. With now at
    // 1000, times from 941 to 1000 pass.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(history.messages[0].time > now - 60 && history.messages[0].time <= now);
    // Equal times are allowed, because both messages can fall into the same second.
    QVERIFY(history.messages[0].time <= history.messages[1].time);
}

void TestChat::history_keeps_the_newest_50() {
    Pair pair(_device, _server.config_path());
    test_users::befriend(*pair.anna, *pair.ben);
    const QString channel = join(*pair.anna, pair.ben->user_id());
    QStringList written;
    for (int i = 1; i <= 55; ++i) {
        written.append(QString::number(i));
        // Each send is awaited before the next, so the stored order is the order of the numbers.
        QVERIFY(QCoro::waitFor(pair.anna->send_chat_message(channel, written.last())).ok);
    }
    const CallResult history = QCoro::waitFor(pair.ben->list_chat_messages(channel));
    QVERIFY(history.ok);
    // Of 55 messages the oldest five are gone: mid(5) leaves "6" to "55", oldest first.
    QCOMPARE(texts_of(history.messages), written.mid(5));
}

QTEST_GUILESS_MAIN(TestChat)
#include "test_chat.moc"
