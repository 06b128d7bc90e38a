// Cancelling a match, against a real tolvani-server, and the words for why a match ended.
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "scenes/games/match_host.h"
#include "scenes/games/match_ui.h"
#include "scenes/games/turn_clock.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/page.h"
#include "server_fixture.h"
#include "server_storage.h"
#include "services/alerts.h"
#include "test_accounts.h"
#include "test_users.h"
#include "ui/popup_menu.h"

using kit_support::tap;

namespace {

// Stands in the data rows for the signed-in user's id, which the rows don't know; cancel_texts()
// puts the backend's user_id() in its place before it asks for the words.
const QString ME = QStringLiteral("<me>");
// _create_match() compares a failed call's error with this exact text to tell a server without
// match calls, which skips a test, from a real failure, which ends the run.
const QString UNKNOWN_CALL = QStringLiteral("Diese Funktion gibt es auf dem Server nicht.");
// The client logs every request as it sends it.
const QString CANCEL_REQUEST = QStringLiteral("sending POST /v1/rpc/cancel_match");

// A page that records its toasts and the callback, in the order they come.
class RecordingPage : public QWidget, public MatchHost {
  public:
    QWidget* page_widget() override { return this; }
    void toast(const QString& text) override { events.append("toast: " + text); }
    // The callback holds a bare pointer to this page, so it must not run once the page is
    // destroyed.
    MatchUI::OnCancelled on_cancelled() {
        return [this](const QJsonObject& match) {
            events.append("cancelled: " + match.value("matchId").toString() + " " +
                          match.value("status").toString());
        };
    }

    // Toasts and callbacks share one list, so comparing it with an expected list also checks their
    // order.
    QStringList events;
};

// A null argument leaves its key out of the cancel record. The test is isNull(), not isEmpty(), so
// an empty but non-null string would still be written.
QJsonObject cancelled_by(const QString& by, const QString& reason) {
    QJsonObject cancel;
    if (!by.isNull()) {
        cancel["by"] = by;
    }
    if (!reason.isNull()) {
        cancel["reason"] = reason;
    }
    return {{"status", "cancelled"}, {"cancel", cancel}};
}

// Works on its own copy of the match, so a data row can wrap it round cancelled_by().
QJsonObject with_turn_hours(QJsonObject match, int hours) {
    match["turnHours"] = hours;
    return match;
}

// The same as a page of the shell, which the shell can pop.
class RecordingShellPage : public Page, public MatchHost {
  public:
    QWidget* page_widget() override { return this; }
    void toast(const QString& text) override { events.append("toast: " + text); }

    QStringList events;
};

// Holds back the destruction that a pop asks for, as the end of the frame does until it comes.
class DeletionHold : public QObject {
  protected:
    // Returning true stops the event before the object handles it, so deleteLater() has no effect
    // on a watched object; other events pass. Whoever installs the filter then has to delete the
    // object.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::DeferredDelete; }
};

}  // namespace

// Runs MatchUI's cancelling and the TurnClock against one server and one signed-in client, both
// made in initTestCase() and shared by the tests. init() gives a test a fresh visible page, and
// cleanup() destroys it together with the widgets parented to it. Toasts and callbacks end up in
// the page's event list, while a captured log counts the cancel requests, so a test can tell that
// nothing was sent from a request that was refused. The id "no-such-match" serves the failure
// path; tests that need a match create one on the server.
class TestMatchUI : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cancel_texts_data();
    void cancel_texts();
    void two_taps_send_and_a_failure_leaves_it_armed();
    void two_taps_cancel_a_real_match();
    void answer_for_a_closed_page_is_dropped();
    void answer_for_a_popped_page_is_dropped();
    void menu_item_asks_before_it_sends();
    void turn_clock_and_nudge_on_a_real_match();

  private:
    // Returns an empty string if the server doesn't know the call, which the caller has to turn
    // into a skip.
    QString _create_match();
    // A round trip to the server: answers to calls sent before it have come back by then.
    void _round_trip();

    // Members are destroyed in reverse order: the page first, then the client, and the server they
    // talk to last.
    ServerFixture _server;
    std::unique_ptr<kit_support::AppServices> _app;
    std::unique_ptr<RecordingPage> _page;
};

void TestMatchUI::initTestCase() {
    if (!ServerFixture::built()) {
        // A skip in initTestCase() skips the whole class, so the tests themselves need not check
        // for the server again.
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _app = std::make_unique<kit_support::AppServices>(_server.config_path());
    Backend& backend = _app->services().backend();
    // An empty string is the answer expected of a registration that worked. The user stays signed
    // in for the tests that follow.
    QCOMPARE(QCoro::waitFor(backend.register_email(unique_email(), test_accounts::PASSWORD, "match_ui_me")),
             QString());
}

void TestMatchUI::init() {
    _page = std::make_unique<RecordingPage>();
    _page->resize(720, 1280);
    _page->show();
    // If the window is not exposed in time, init() fails and Qt Test leaves out the test it was
    // called for.
    QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
}

void TestMatchUI::cleanup() {
    // Does nothing if the test has already destroyed the page itself, as
    // answer_for_a_closed_page_is_dropped() does.
    _page.reset();
}

QString TestMatchUI::_create_match() {
    // With no opponents the signed-in user plays alone, so no second user is needed.
    QJsonObject payload{{"gameId", "dice"}, {"opponents", QJsonArray()}};
    const CallResult created = QCoro::waitFor(_app->services().backend().call_rpc("create_match", payload));
    if (!created.ok && created.error == UNKNOWN_CALL) {
        return {};
    }
    if (!created.ok) {
        // QVERIFY can't be used here, since it returns without a value; qFatal ends the run with
        // the server's words instead.
        qFatal("create_match failed: %s", qPrintable(created.error));
    }
    return created.data->toObject().value("matchId").toString();
}

void TestMatchUI::_round_trip() {
    // The answer is ignored, whether the server knows the id or not; waiting for it is the point.
    QCoro::waitFor(_app->services().backend().call_rpc("get_match", {{"matchId", "none"}}));
}

void TestMatchUI::cancel_texts_data() {
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("short_text");

    const QString aborted = "Die Partie wurde abgebrochen.";
    QTest::newRow("no cancel record") << QJsonObject{{"status", "cancelled"}} << aborted << "Abgebrochen";
    // toObject() on a string gives an empty object, so such a record has to read like a missing
    // one.
    QTest::newRow("cancel not a record") << QJsonObject{{"cancel", "timeout"}} << aborted << "Abgebrochen";
    QTest::newRow("timeout, me") << cancelled_by(ME, "timeout")
                                 << "Die Partie wurde beendet, weil du eine Woche nicht gezogen hast."
                                 << "Zeit abgelaufen";
    QTest::newRow("timeout, Anna") << cancelled_by("anna-id", "timeout")
                                   << "Die Partie wurde beendet, weil Anna eine Woche nicht gezogen hat."
                                   << "Zeit abgelaufen";
    QTest::newRow("timeout, unknown player")
        << cancelled_by("gone-id", "timeout")
        << "Die Partie wurde beendet, weil Ein Mitspieler eine Woche nicht gezogen hat."
        << "Zeit abgelaufen";
    // The week keeps the words from before the choice; the other times name themselves.
    QTest::newRow("timeout of a week, me")
        << with_turn_hours(cancelled_by(ME, "timeout"), 168)
        << "Die Partie wurde beendet, weil du eine Woche nicht gezogen hast."
        << "Zeit abgelaufen";
    // 72 hours are a whole number of days and read as days: 72 / 24 = 3.
    QTest::newRow("timeout of 3 days, me") << with_turn_hours(cancelled_by(ME, "timeout"), 72)
                                           << "Die Partie wurde beendet, weil du 3 Tage nicht gezogen hast."
                                           << "Zeit abgelaufen";
    // A single day stays in hours: 24 reads as "24 Stunden", not as one day.
    QTest::newRow("timeout of 24 hours, Anna")
        << with_turn_hours(cancelled_by("anna-id", "timeout"), 24)
        << "Die Partie wurde beendet, weil Anna 24 Stunden nicht gezogen hat."
        << "Zeit abgelaufen";
    QTest::newRow("abandoned, me") << cancelled_by(ME, "abandoned") << "Du hast die Partie abgebrochen."
                                   << "Abgebrochen";
    QTest::newRow("abandoned, Anna") << cancelled_by("anna-id", "abandoned")
                                     << "Anna hat die Partie abgebrochen."
                                     << "Abgebrochen";
    // The user bo has no display name, so the username takes its place.
    QTest::newRow("abandoned, username only")
        << cancelled_by("bo-id", "abandoned") << "bo hat die Partie abgebrochen."
        << "Abgebrochen";
    QTest::newRow("abandoned, unknown player")
        << cancelled_by("gone-id", "abandoned") << "Ein Mitspieler hat die Partie abgebrochen."
        << "Abgebrochen";
    // A null "by" leaves the key out, which has to give the same words as an id that is not among
    // the users.
    QTest::newRow("abandoned, no by")
        << cancelled_by(QString(), "abandoned") << "Ein Mitspieler hat die Partie abgebrochen."
        << "Abgebrochen";
    // These words name nobody, so they are the same whether the signed-in user or Anna is on
    // record.
    const QString deleted = "Die Partie wurde abgebrochen, weil ein Mitspieler sein Konto gelöscht hat.";
    QTest::newRow("account deleted, me") << cancelled_by(ME, "account_deleted") << deleted << "Abgebrochen";
    QTest::newRow("account deleted, Anna")
        << cancelled_by("anna-id", "account_deleted") << deleted << "Abgebrochen";
    // A reason that has no words of its own falls back to the general sentence, as does a missing
    // one below.
    QTest::newRow("other reason") << cancelled_by("anna-id", "weather") << aborted << "Abgebrochen";
    QTest::newRow("no reason") << cancelled_by("anna-id", QString()) << aborted << "Abgebrochen";
}

void TestMatchUI::cancel_texts() {
    QFETCH(QJsonObject, match);
    QFETCH(QString, full);
    QFETCH(QString, short_text);
    QJsonObject cancel = match.value("cancel").toObject();
    if (cancel.value("by") == ME) {
        cancel["by"] = _app->services().backend().user_id();
        // The object taken out of the match is a copy, so the change has to be written back.
        match["cancel"] = cancel;
    }
    // "gone-id" is left out on purpose, for the rows with an unknown player. The signed-in user is
    // not listed either, so "du" has to come from comparing ids and not from a name found here.
    const QHash<QString, UserRecord> users = {
        {"anna-id", {.id = "anna-id", .username = "anna", .display_name = "Anna"}},
        {"bo-id", {.id = "bo-id", .username = "bo"}},
    };
    QCOMPARE(MatchUI::cancel_text(match, users), full);
    // The short words get no users, as they don't say who ended the match.
    QCOMPARE(MatchUI::short_cancel_text(match), short_text);
}

// The first tap only arms; every later tap sends, and a failure leaves the button armed and enabled.
void TestMatchUI::two_taps_send_and_a_failure_leaves_it_armed() {
    // The server has no match with this id, so the calls sent below fail.
    QPushButton* button = MatchUI::cancel_button(_page.get(), "no-such-match", _page->on_cancelled());
    // From here on the page owns the button, and cleanup() destroys both.
    button->setParent(_page.get());
    button->setGeometry(40, 400, 640, 90);
    button->show();
    QCOMPARE(button->text(), "Partie beenden");
    QCOMPARE(button->property("variant").toString(), "SecondaryButton");

    tap(button);
    QCOMPARE(button->text(), "Wirklich beenden? Nochmal tippen");
    QCOMPARE(button->property("variant").toString(), "DangerButton");
    QVERIFY(button->isEnabled());
    const LogCapture log;
    // Had the first tap sent a request, its answer would be back after this and would show as a
    // toast in the events.
    _round_trip();
    QVERIFY(_page->events.isEmpty());
    QCOMPARE(log.count(CANCEL_REQUEST), 0);

    // The counts are running totals: one toast and one request after the first pass, two of both
    // after the second. The second pass sends with a single tap, which shows that a failure does
    // not disarm the button.
    for (int sent = 1; sent <= 2; ++sent) {
        tap(button);
        // Has to be checked before QTRY_COMPARE runs the event loop and lets the answer in. While
        // the call is under way the button is disabled, so a further tap can't send it twice.
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(_page->events.size(), sent);
        QCOMPARE(log.count(CANCEL_REQUEST), sent);
        QVERIFY(_page->events.last().startsWith("toast: "));
        QVERIFY(_page->events.last() != "toast: " + MatchUI::CANCELLED_TOAST);
        // The wording of the error is left open; it just has to be something other than the
        // success toast, with text after the prefix.
        QVERIFY(_page->events.last().size() > QString("toast: ").size());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), "Wirklich beenden? Nochmal tippen");
        QCOMPARE(button->property("variant").toString(), "DangerButton");
    }
}

void TestMatchUI::two_taps_cancel_a_real_match() {
    const QString match_id = _create_match();
    if (match_id.isEmpty()) {
        QSKIP("this tolvani-server has no match calls yet");
    }
    QPushButton* button = MatchUI::cancel_button(_page.get(), match_id, _page->on_cancelled());
    button->setParent(_page.get());
    button->setGeometry(40, 400, 640, 90);
    button->show();
    tap(button);
    // The first tap arms the button and this one sends, without a wait in between.
    tap(button);
    QTRY_COMPARE(_page->events.size(), 2);
    // The toast comes before the callback, and the callback gets the match with its new status.
    QCOMPARE(_page->events,
             QStringList({"toast: " + MatchUI::CANCELLED_TOAST, "cancelled: " + match_id + " cancelled"}));
    // Unlike after a failure, the button stays disabled, since there is nothing left to cancel.
    QVERIFY(!button->isEnabled());
}

void TestMatchUI::answer_for_a_closed_page_is_dropped() {
    bool called = false;
    QCoro::Task<bool> cancelling =
        MatchUI::cancel_match(_page.get(), "no-such-match", [&called](const QJsonObject&) { called = true; });
    // The task has already started when the page goes, so the answer arrives with no page to
    // report to.
    _page.reset();
    // The task still has to finish, with false, and must not touch the destroyed page. A Task
    // can't be copied, hence the move.
    QCOMPARE(QCoro::waitFor(std::move(cancelling)), false);
    QVERIFY(!called);
}

void TestMatchUI::answer_for_a_popped_page_is_dropped() {
    // Blank pages will do for those that the shell asks for itself.
    AppShell shell([](int) { return new Page; });
    auto* page = new RecordingShellPage;
    shell.push(page);
    DeletionHold hold;
    // The filter has to be in place before the pop. It keeps the page in memory although it has
    // left the shell, a state that checking the pointer alone would not notice.
    page->installEventFilter(&hold);
    const QPointer<Page> alive(page);
    bool called = false;
    QCoro::Task<bool> cancelling =
        MatchUI::cancel_match(page, "no-such-match", [&called](const QJsonObject&) { called = true; });
    shell.pop();

    QCOMPARE(QCoro::waitFor(std::move(cancelling)), false);
    // Guards the next line: if the hold had failed, the test would stop here instead of reading a
    // destroyed page.
    QVERIFY(alive);
    // The call is refused, so an answer that was not dropped would have left an error toast here.
    QVERIFY(page->events.isEmpty());
    QVERIFY(!called);
    // The filter swallowed the event that would have destroyed the page, so the test does it.
    delete page;
}

void TestMatchUI::menu_item_asks_before_it_sends() {
    auto* anchor = new QPushButton("…", _page.get());
    anchor->setGeometry(620, 20, 72, 72);
    anchor->show();
    const PopupItem item =
        MatchUI::cancel_menu_item(_page.get(), anchor, "no-such-match", _page->on_cancelled());
    QCOMPARE(item.text, "Partie beenden");
    QCOMPARE(item.icon, "close");
    QVERIFY(item.danger);
    QVERIFY(!item.label);

    // Gives null if no menu came up or it is hidden. findChild() may return an older menu, so the
    // last one has to be gone before this is called again.
    const auto open_confirmation = [&] {
        item.callback();
        auto* menu = _page->findChild<PopupMenu*>();
        return menu && menu->isVisible() ? menu : nullptr;
    };
    PopupMenu* menu = open_confirmation();
    QVERIFY(menu);
    QCOMPARE(menu->panel()->findChild<QLabel*>()->text(),
             "Partie wirklich beenden? Sie wird für alle abgebrochen, deine Mitspieler werden informiert.");
    QList<QPushButton*> entries = menu->panel()->findChildren<QPushButton*>();
    // The taps below go by position: 0 confirms, 1 declines.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), "Ja, Partie beenden");
    QCOMPARE(entries[1]->text(), "Weiterspielen");

    const LogCapture log;
    tap(entries[1]);
    // Waits until the menu is destroyed and not just hidden, so that the next search can't find
    // it.
    QTRY_VERIFY(!_page->findChild<PopupMenu*>());
    QVERIFY(open_confirmation());
    // A point near the lower left corner of the 720 by 1280 page, far from the anchor at the top
    // right, so the tap lands outside the menu.
    tap(_page.get(), QPoint(40, 1200));
    QTRY_VERIFY(!_page->findChild<PopupMenu*>());
    // Gives a request sent by either way of closing the time to be answered before the events are
    // checked.
    _round_trip();
    QVERIFY(_page->events.isEmpty());
    QCOMPARE(log.count(CANCEL_REQUEST), 0);

    menu = open_confirmation();
    // Here the question itself is the second step, so one tap on the entry sends.
    tap(menu->panel()->findChildren<QPushButton*>()[0]);
    QTRY_COMPARE(_page->events.size(), 1);
    QVERIFY(_page->events[0].startsWith("toast: "));
    QCOMPARE(log.count(CANCEL_REQUEST), 1);
}

// The clock counts down the chosen time; the nudge is offered only while Anna is on turn, disabled
// with its time until twelve hours have passed, and a refusal shows the server's words.
void TestMatchUI::turn_clock_and_nudge_on_a_real_match() {
    Backend& me = _app->services().backend();
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(me, anna.backend());
    // Anna's socket and the spy below are ready before the match exists, so a notification pushed
    // to her later is not missed.
    QVERIFY(QCoro::waitFor(anna.backend().connect_socket()));
    QSignalSpy anna_notified(&anna.backend(), &Backend::notification_received);
    QJsonObject payload{{"gameId", "dice"}, {"opponents", QJsonArray{anna.id()}}, {"turnHours", 72}};
    const QString match_id =
        QCoro::waitFor(me.call_rpc("create_match", payload)).data->toObject().value("matchId").toString();
    TurnClock clock(_page.get(), match_id);
    auto* time_left = clock.findChild<QLabel*>();
    QPushButton* nudge = clock.findChild<QPushButton*>();

    // My move hands the turn to Anna, the state in which the nudge is offered.
    test_users::play_turn(me, match_id);
    QVERIFY(!clock.isHidden());
    // The full three days read as 3 within the deadline's own millisecond, as 2 a moment later.
    QVERIFY2(time_left->text() == "Noch 2 Tage" || time_left->text() == "Noch 3 Tage",
             qPrintable(time_left->text()));
    QVERIFY(!nudge->isHidden());
    QVERIFY(!nudge->isEnabled());
    QVERIFY(nudge->text().startsWith("Anstupsen ab "));

    // Twelve hours into Anna's turn.
    ServerStorage(_server.database_path())
        .execute(QString("UPDATE matches SET turn_started_at = turn_started_at - 43200000 WHERE id = '%1'")
                     .arg(match_id));
    // The line above moved the start of the turn back by 43200000 ms, which is 12 * 60 * 60 *
    // 1000, straight in the database. The clock learns of it through this read: the result is not
    // passed on here, yet the button changes.
    QCoro::waitFor(me.call_rpc("get_match", {{"matchId", match_id}}));
    QVERIFY(nudge->isEnabled());
    QCOMPARE(nudge->text(), TurnClock::NUDGE);
    nudge->click();
    QTRY_VERIFY(_page->events.contains("toast: Anna wurde angestupst."));
    QTRY_VERIFY(
        std::any_of(anna_notified.begin(), anna_notified.end(), [&](const QList<QVariant>& arguments) {
            // The spy collects whatever notifications reach Anna, so the nudge is searched for by
            // code and sender, not by position.
            const auto notification = arguments.at(0).value<ServerNotification>();
            return notification.code == Alerts::NOTIFY_NUDGE && notification.sender_id == me.user_id();
        }));
    // A nudge that was sent locks the button again until the next one is due.
    QVERIFY(!nudge->isEnabled());

    // A record that offers the nudge again too early: the server refuses and says until when.
    QJsonObject early = QCoro::waitFor(me.call_rpc("get_match", {{"matchId", match_id}})).data->toObject();
    // Zero lies in the past, so the clock enables the button although the server's own limit still
    // holds. Without this, click() on the disabled button would do nothing and no refusal would
    // come.
    early["nextNudgeAt"] = 0;
    clock.show_match(early);
    nudge->click();
    // Just the start is compared, because the time that follows depends on when the test runs.
    QTRY_VERIFY(std::any_of(_page->events.begin(), _page->events.end(), [](const QString& event) {
        return event.startsWith("toast: Du kannst erst in ");
    }));

    // On my own turn there is nobody to nudge.
    test_users::play_turn(anna.backend(), match_id);
    QCoro::waitFor(me.call_rpc("get_match", {{"matchId", match_id}}));
    QVERIFY(nudge->isHidden());
    QVERIFY(!clock.isHidden());
}

// The class with Q_OBJECT lives in a source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestMatchUI)
#include "test_match_ui.moc"
