// The chat page in the real shell, against a real tolvani-server, with a partner who writes through
// a Backend of their own.
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "kit_support.h"
#include "log_capture.h"
#include "platform/realtime_socket.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/chat_bubble.h"
#include "scenes/pages/chat_page.h"
#include "server_fixture.h"
#include "server_storage.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/avatar.h"
#include "ui/list_column.h"
#include "ui/palette.h"

using kit_support::tap;
using test_users::User;

namespace {

constexpr qint64 DAY_S = 86400;
const QString MARK_SENT = "sending POST /v1/rpc/mark_chat_read";
const QString HISTORY_REQUEST = "sending GET /v1/chats/";
const QString LONG_TEXT =
    "Gestern Abend habe ich noch lange über die letzte Runde nachgedacht. Wenn ich beim dritten Wurf "
    "die beiden Fünfen behalten hätte, wäre die große Straße nicht drin gewesen, aber dafür ein "
    "Full House, und dann hätte ich dich am Ende doch noch eingeholt. Nächstes Mal passe ich besser auf!";

// Moves every stored message of the channel the given seconds into the past, as if written then.
void backdate(const QString& database, const QString& channel_id, qint64 seconds) {
    ServerStorage(database).execute(
        QString("UPDATE chat_messages SET created_at = created_at - %1 WHERE channel_id = '%2'")
            .arg(seconds * 1000000)
            .arg(channel_id));
}

bool has_code(const QSignalSpy& notifications, int code) {
    return std::any_of(notifications.begin(), notifications.end(), [code](const QList<QVariant>& arguments) {
        return arguments.at(0).value<ServerNotification>().code == code;
    });
}

// The bubbles have had their width limited once the end of their first frame has passed.
bool widths_limited(const QWidget* list) {
    const QList<ChatBubble*> bubbles = list->findChildren<ChatBubble*>();
    return !bubbles.isEmpty() && std::all_of(bubbles.begin(), bubbles.end(), [](const ChatBubble* bubble) {
        return bubble->width_limited();
    });
}

}  // namespace

class TestChatPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void first_message_replaces_the_empty_line_data();
    void first_message_replaces_the_empty_line();
    void one_heading_per_day_and_screenshots();
    void input_rules_and_a_failed_send();
    void a_failed_send_keeps_what_was_typed_meanwhile();
    void bubble_widths_data();
    void bubble_widths();
    void read_while_a_friend_page_covers_the_chat();
    void rejoins_after_a_restart_and_leaves_on_pop();
    void a_failed_join_is_not_retried();
    void a_message_shows_once_around_the_history();
    void keyboard_lifts_the_input_bar();

  private:
    void _sign_in();
    AppShell* _shell() const { return _app->shell(); }
    Backend& _me() { return _app->backend(); }
    std::unique_ptr<User> _partner();
    ChatPage* _open_chat(const User& partner);
    static QLineEdit* _input(const ChatPage* page) { return page->findChild<QLineEdit*>(); }
    static QAbstractButton* _send_button(const ChatPage* page);
    static ListColumn* _list(const ChatPage* page) { return page->findChild<ListColumn*>(); }
    static bool _opened(const ChatPage* page) { return _send_button(page)->isEnabled(); }
    // Day headings, message texts and info lines, top to bottom.
    static QStringList _texts(const ChatPage* page);
    static void _type_and_send(ChatPage* page, const QString& text);
    QString _channel_with(const User& partner);
    // The chat with the partner as the server lists it to me; empty while it has no message.
    QJsonObject _listed_chat(const User& partner);
    int _unread_from(const User& partner) { return _listed_chat(partner).value("unread").toInt(-1); }
    void _reconnect_after_restart();
    QLabel* _toast() const { return _shell()->findChild<QLabel*>("ToastLabel"); }
    void _save_screenshot(const QString& name) const;

    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
    std::unique_ptr<User> _anna;
};

void TestChatPage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestChatPage::_sign_in() {
    _app = std::make_unique<SignedInApp>(_server.config_path());
    QVERIFY(_app->wait_for_socket());
    _anna = _partner();
}

void TestChatPage::cleanup() {
    _app.reset();
    _anna.reset();
}

// A direct chat can be started only between friends.
std::unique_ptr<User> TestChatPage::_partner() {
    auto partner = std::make_unique<User>(_server.config_path(), "Anna");
    test_users::befriend(_me(), partner->backend());
    return partner;
}

ChatPage* TestChatPage::_open_chat(const User& partner) {
    _shell()->open_chat(UserRecord{.id = partner.id(), .username = "anna", .display_name = "Anna"});
    return qobject_cast<ChatPage*>(_shell()->stack().last());
}

QAbstractButton* TestChatPage::_send_button(const ChatPage* page) {
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == "Senden") {
            return button;
        }
    }
    return nullptr;
}

QStringList TestChatPage::_texts(const ChatPage* page) {
    QStringList texts;
    QLayout* entries = _list(page)->layout();
    for (int i = 0; i < entries->count(); ++i) {
        QWidget* entry = entries->itemAt(i)->widget();
        if (auto* bubble = qobject_cast<ChatBubble*>(entry)) {
            texts << bubble->text();
        } else if (auto* line = qobject_cast<QLabel*>(entry)) {
            texts << line->text();
        }
    }
    return texts;
}

// QTest types only what a plain keyboard has, so the text is put in whole.
void TestChatPage::_type_and_send(ChatPage* page, const QString& text) {
    _input(page)->setText(text);
    QTest::keyClick(_input(page), Qt::Key_Return);
}

QString TestChatPage::_channel_with(const User& partner) {
    return QCoro::waitFor(_me().join_direct_chat(partner.id())).channel_id;
}

QJsonObject TestChatPage::_listed_chat(const User& partner) {
    const QJsonArray chats = test_users::call(_me(), MatchCalls::LIST_CHATS).value("chats").toArray();
    for (const QJsonValue& chat : chats) {
        if (chat.toObject().value("userId").toString() == partner.id()) {
            return chat.toObject();
        }
    }
    return {};
}

// Ends the reconnection wait instead of sleeping through it.
void TestChatPage::_reconnect_after_restart() {
    const qsizetype before = _app->socket_connections();
    QTRY_VERIFY(_me().reconnect_timer().isActive());
    _me().reconnect_timer().start(0);
    QTRY_VERIFY(_app->socket_connections() > before);
}

void TestChatPage::_save_screenshot(const QString& name) const {
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, name));
}

void TestChatPage::first_message_replaces_the_empty_line_data() {
    QTest::addColumn<bool>("own");
    QTest::newRow("own") << true;
    QTest::newRow("partner's") << false;
}

// Also: only the partner's messages mark the chat as read, besides the end of the open.
void TestChatPage::first_message_replaces_the_empty_line() {
    QFETCH(bool, own);
    _sign_in();
    const LogCapture log;
    ChatPage* page = _open_chat(*_anna);
    QCOMPARE(_texts(page), QStringList{ChatPage::LOADING_TEXT});
    QVERIFY(_input(page)->isReadOnly());
    QVERIFY(!_send_button(page)->isEnabled());
    QTRY_VERIFY(_opened(page));
    QCOMPARE(_texts(page), QStringList{ChatPage::EMPTY_TEXT});
    QVERIFY(!_input(page)->isReadOnly());

    if (own) {
        _type_and_send(page, "Hallo Anna");
        QCOMPARE(_input(page)->text(), QString());
    } else {
        test_users::send_messages(_anna->backend(), _me().user_id(), {"Hallo Anna"});
    }
    QTRY_COMPARE(_texts(page), QStringList({"Heute", "Hallo Anna"}));

    test_users::send_messages(_anna->backend(), _me().user_id(), {"Na, Lust auf eine Runde?"});
    QTRY_COMPARE(_texts(page).size(), 3);
    // Marks go out in the order they are made, so once the last one took effect all were sent.
    QTRY_COMPARE(_unread_from(*_anna), 0);
    QCOMPARE(log.count(MARK_SENT), own ? 2 : 3);
}

// Two of yesterday's messages and three of today's, under one heading each; the screenshots show them.
void TestChatPage::one_heading_per_day_and_screenshots() {
    _sign_in();
    Backend& anna = _anna->backend();
    const QString channel = _channel_with(*_anna);
    test_users::send_messages(anna, _me().user_id(), {"Hast du gestern noch gespielt?"});
    test_users::send_messages(_me(), _anna->id(), {"Ja, bis spät in die Nacht. 🎲"});
    backdate(_server.database_path(), channel, DAY_S);
    test_users::send_messages(anna, _me().user_id(), {LONG_TEXT});
    test_users::send_messages(_me(), _anna->id(), {"Gern, ich fange an!"});
    test_users::send_messages(anna, _me().user_id(), {"Ok"});
    const QStringList expected{"Gestern",
                               "Hast du gestern noch gespielt?",
                               "Ja, bis spät in die Nacht. 🎲",
                               "Heute",
                               LONG_TEXT,
                               "Gern, ich fange an!",
                               "Ok"};

    ChatPage* page = _open_chat(*_anna);
    QTRY_COMPARE(_texts(page), expected);
    QTRY_VERIFY(widths_limited(_list(page)));
    _save_screenshot("chat_light.png");

    _app->set_dark(true);
    page = _open_chat(*_anna);
    QTRY_COMPARE(_texts(page), expected);
    QTRY_VERIFY(widths_limited(_list(page)));
    _save_screenshot("chat_dark.png");
}

void TestChatPage::input_rules_and_a_failed_send() {
    _sign_in();
    ChatPage* page = _open_chat(*_anna);
    QTRY_VERIFY(_opened(page));

    _type_and_send(page, "   ");
    QCOMPARE(_input(page)->text(), QString("   "));
    _input(page)->clear();
    QTest::keyClicks(_input(page), QString(ChatPage::MAX_TEXT_LENGTH + 1, 'x'));
    QCOMPARE(_input(page)->text(), QString(ChatPage::MAX_TEXT_LENGTH, 'x'));
    QTest::keyClick(_input(page), Qt::Key_Return);
    // Had the blanks gone out, their refusal would have come back first, as a toast.
    QTRY_COMPARE(_texts(page), QStringList({"Heute", QString(ChatPage::MAX_TEXT_LENGTH, 'x')}));
    QVERIFY(!_toast()->isVisible());

    _server.stop();
    QTRY_VERIFY(!_me().socket());
    _type_and_send(page, "Bist du noch da?");
    QTRY_COMPARE(_input(page)->text(), QString("Bist du noch da?"));
    QCOMPARE(_toast()->text(), QString("Keine Verbindung zum Chat."));
    QVERIFY(_toast()->isVisible());
    QVERIFY(_server.start());
    _reconnect_after_restart();
}

// The server goes while the text is on its way; until the loss is noticed the user types on.
void TestChatPage::a_failed_send_keeps_what_was_typed_meanwhile() {
    _sign_in();
    ChatPage* page = _open_chat(*_anna);
    QTRY_VERIFY(_opened(page));
    _server.stop();
    _type_and_send(page, "Bist du noch da?");
    QCOMPARE(_input(page)->text(), QString());
    QTest::keyClicks(_input(page), "Hallo?");

    QTRY_VERIFY(_toast()->isVisible());
    QCOMPARE(_input(page)->text(), QString("Bist du noch da? Hallo?"));
    QVERIFY(_server.start());
    _reconnect_after_restart();
}

void TestChatPage::bubble_widths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("own");
    QTest::newRow("two letters, own") << "Ja" << true;
    QTest::newRow("two letters, partner's") << "Ja" << false;
    QTest::newRow("paragraph, own") << LONG_TEXT << true;
    QTest::newRow("paragraph, partner's") << LONG_TEXT << false;
}

// A text that fits keeps its bubble as wide as the text; a longer one wraps at 80 % of the list.
// The bubble stands on the sender's side, with its sharp corner at the bottom there.
void TestChatPage::bubble_widths() {
    QFETCH(QString, text);
    QFETCH(bool, own);
    _sign_in();
    ChatPage* page = _open_chat(*_anna);
    QTRY_VERIFY(_opened(page));
    if (own) {
        _type_and_send(page, text);
    } else {
        test_users::send_messages(_anna->backend(), _me().user_id(), {text});
    }
    QTRY_VERIFY(widths_limited(_list(page)));
    auto* bubble = _list(page)->findChild<ChatBubble*>();
    QCOMPARE(bubble->own(), own);

    const int list_width = _list(page)->width();
    if (text.size() < 10) {
        const double natural = QFontMetricsF(bubble->text_font()).horizontalAdvance(text);
        QCOMPARE(bubble->text_width(), int(std::ceil(natural)) + 2);
        QCOMPARE(bubble->line_count(), 1);
        // No wider than its text and the time below it need.
        QTRY_COMPARE(bubble->width(), bubble->sizeHint().width());
    } else {
        QTRY_COMPARE(bubble->width(), int(0.8 * list_width));
        QVERIFY(bubble->line_count() >= 3);
    }
    // Tall enough for every line.
    QTRY_COMPARE(bubble->height(), bubble->sizeHint().height());
    if (own) {
        QCOMPARE(bubble->geometry().right(), list_width - 1);
    } else {
        QCOMPARE(bubble->x(), 0);
    }

    const QImage picture = kit_support::picture(bubble);
    // 3 from the corners: inside the sharp corner's arc, outside the round one's.
    const int bottom = picture.height() - 3;
    const int sender_side = own ? picture.width() - 3 : 2;
    const int other_side = own ? 2 : picture.width() - 3;
    QCOMPARE(picture.pixelColor(sender_side, bottom).alpha(), 255);
    QCOMPARE(picture.pixelColor(other_side, bottom).alpha(), 0);
    QCOMPARE(picture.pixelColor(picture.width() / 2, 1), own ? Palette::PRIMARY : Palette::SURFACE);
}

// The partner's message reaches the chat under the friend's page, and the server counts it read.
void TestChatPage::read_while_a_friend_page_covers_the_chat() {
    _sign_in();
    const LogCapture log;
    ChatPage* page = _open_chat(*_anna);
    QTRY_VERIFY(_opened(page));
    // The open's own mark must be through, or it could take in the message below.
    QTRY_COMPARE(log.count("mark_chat_read\" 200"), 1);

    tap(page->findChild<Avatar*>()->parentWidget());
    QCOMPARE(_shell()->stack().size(), 2);
    QVERIFY(!page->isVisible());
    test_users::send_messages(_anna->backend(), _me().user_id(), {"Bist du noch da?"});
    QTRY_COMPARE(_texts(page), QStringList({"Heute", "Bist du noch da?"}));
    QTRY_COMPARE(_unread_from(*_anna), 0);
}

void TestChatPage::rejoins_after_a_restart_and_leaves_on_pop() {
    _sign_in();
    ChatPage* page = _open_chat(*_anna);
    test_users::send_messages(_anna->backend(), _me().user_id(), {"Vorher"});
    QTRY_COMPARE(_texts(page), QStringList({"Heute", "Vorher"}));

    _server.stop();
    // The partner's connection must be seen gone too, or the partner would write into it.
    QTRY_VERIFY(!_me().socket() && !_anna->backend().socket());
    QVERIFY(_server.start());
    // Written while the chat is not connected: only the history can bring it.
    test_users::send_messages(_anna->backend(), _me().user_id(), {"Während du weg warst"});
    _reconnect_after_restart();
    QTRY_COMPARE(_texts(page), QStringList({"Heute", "Vorher", "Während du weg warst"}));
    QVERIFY(!_input(page)->isReadOnly());

    const QString channel = _listed_chat(*_anna).value("channelId").toString();
    const QPointer<ChatPage> popped(page);
    QSignalSpy received(&_me(), &Backend::chat_message_received);
    QSignalSpy notified(&_me(), &Backend::notification_received);
    _shell()->pop();
    QTRY_VERIFY(!popped);
    // Requests on one connection are answered in order, so this one comes after the leave.
    QVERIFY(QCoro::waitFor(_me().send_chat_message(channel, "Tschüss")).ok);
    test_users::send_messages(_anna->backend(), _me().user_id(), {"Noch da?"});
    // The partner's message would have come before its notification.
    QTRY_VERIFY(has_code(notified, Backend::NOTIFY_CHAT_MESSAGE));
    QVERIFY(received.isEmpty());
}

// Only a joined chat rejoins when the connection comes back; opening it again retries.
void TestChatPage::a_failed_join_is_not_retried() {
    _sign_in();
    _server.stop();
    QTRY_VERIFY(!_me().socket());
    ChatPage* page = _open_chat(*_anna);
    const QStringList failed{"Der Chat ist gerade nicht erreichbar."};
    QTRY_COMPARE(_texts(page), failed);
    QVERIFY(_input(page)->isReadOnly());
    QVERIFY(!_send_button(page)->isEnabled());

    QVERIFY(_server.start());
    _reconnect_after_restart();
    QCOMPARE(_texts(page), failed);
    QVERIFY(_input(page)->isReadOnly());
}

// A message is stored before it is delivered: its delivery can come after a history that showed it,
// or it arrives while the history is on its way and is in it as well. Either way it shows once, and
// one that the history does not hold yet comes after it.
void TestChatPage::a_message_shows_once_around_the_history() {
    _sign_in();
    ChatPage* page = _open_chat(*_anna);
    QTRY_VERIFY(_opened(page));
    QSignalSpy received(&_me(), &Backend::chat_message_received);
    test_users::send_messages(_anna->backend(), _me().user_id(), {"Eins"});
    QTRY_COMPARE(_texts(page), QStringList({"Heute", "Eins"}));
    emit _me().chat_message_received(received.last().at(0).value<ChannelMessage>());
    QCOMPARE(_texts(page), QStringList({"Heute", "Eins"}));

    test_users::send_messages(_anna->backend(), _me().user_id(), {"Zwei"});
    QTRY_COMPARE(_texts(page), QStringList({"Heute", "Eins", "Zwei"}));
    const ChannelMessage stored = received.last().at(0).value<ChannelMessage>();
    ChannelMessage later = stored;
    later.message_id = "not-yet-listed";
    later.content = R"({"text": "Drei"})";
    _shell()->pop();
    QTRY_VERIFY(_shell()->stack().isEmpty());

    // Both are delivered to a newly opened chat while its history request is on its way.
    LogCapture log;
    log.when_logged(HISTORY_REQUEST, [&] {
        emit _me().chat_message_received(stored);
        emit _me().chat_message_received(later);
    });
    page = _open_chat(*_anna);
    QTRY_VERIFY(_opened(page));
    QCOMPARE(log.count(HISTORY_REQUEST), 1);
    QCOMPARE(_texts(page), QStringList({"Heute", "Eins", "Zwei", "Drei"}));
}

void TestChatPage::keyboard_lifts_the_input_bar() {
    _sign_in();
    _app->device().on_screen_keyboard = true;
    QStringList texts;
    for (int i = 1; i <= 15; ++i) {
        texts << QString("Nachricht %1").arg(i);
    }
    test_users::send_messages(_anna->backend(), _me().user_id(), texts);
    ChatPage* page = _open_chat(*_anna);
    QTRY_COMPARE(_texts(page).size(), 16);
    QScrollBar* scroll = page->findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0 && scroll->value() == scroll->maximum());
    QWidget* bar = _input(page)->parentWidget();
    const int bar_bottom = bar->mapTo(page, QPoint(0, bar->height())).y();
    const int closed_maximum = scroll->maximum();

    _app->device().open_keyboard(301);
    QTRY_COMPARE(bar->mapTo(page, QPoint(0, bar->height())).y(), bar_bottom - 301);
    QTRY_VERIFY(scroll->maximum() == closed_maximum + 301 && scroll->value() == scroll->maximum());
}

QTEST_MAIN(TestChatPage)
#include "test_chat_page.moc"
