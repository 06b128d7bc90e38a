// The move history pushed on the real shell, against a real tolvani-server on which the players make
// their moves through the API.
#include <QAccessible>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "kit_support.h"
#include "log_capture.h"
#include "page_texts.h"
#include "platform/realtime_socket.h"
#include "scenes/games/dice/dice_history_cards.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/die_slot.h"
#include "scenes/main/app_shell.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/list_column.h"
#include "ui/palette.h"
#include "ui/ui.h"

using kit_support::tap;
using test_users::User;

namespace {

// One flag per die, none of them held: what a roll sends when every die is to be thrown, as in the
// first roll of a turn.
const QJsonArray NO_HOLDS{false, false, false, false, false};

// The new dice match as the server answers it, for the moves to build on.
QJsonObject new_match(Backend& creator, const QStringList& opponents) {
    return test_users::call(
        creator, MatchCalls::CREATE_MATCH,
        {{MatchCalls::GAME_ID, "dice"}, {MatchCalls::OPPONENTS, QJsonArray::fromStringList(opponents)}});
}

// Returns the match as it stands after the move. Callers assign it back to their own match, so
// that the next move builds on the newest state. Holds go by position: {true, false, false, false,
// false} keeps the first die and throws the other four.
QJsonObject roll(Backend& player, const QJsonObject& match, const QJsonArray& hold = NO_HOLDS) {
    return test_users::move(player, match, {{"type", "roll"}, {"hold", hold}});
}

// The category is the server's key, not the shown name: "threeKind" appears on the page as
// "Dreierpasch".
QJsonObject score(Backend& player, const QJsonObject& match, const QString& category) {
    return test_users::move(player, match, {{"type", "score"}, {"category", category}});
}

// The turns come in the order played, so turns[0] is the oldest, while the page shows the newest
// on top. A null or missing history gives an empty array, as toObject and toArray fall back to
// empty values.
QJsonArray turns_of(Backend& player, const QJsonObject& match) {
    const QJsonObject history = test_users::call(player, MatchCalls::GET_MATCH_HISTORY,
                                                 {{MatchCalls::MATCH_ID, match.value("matchId")}});
    return history.value("history").toObject().value("turns").toArray();
}

// The held flags of each roll row of a card, as "-" and "H".
QStringList held_of(QWidget* card) {
    QStringList rows;
    const QList<DieSlot*> dice = card->findChildren<DieSlot*>();
    // Cuts the flat list of slots into rows of five, so ten slots give two strings such as "-----"
    // and "H----". The inner loop reads five slots without asking, so a card must hold a multiple
    // of five.
    for (qsizetype first = 0; first < dice.size(); first += 5) {
        QString flags;
        for (qsizetype index = first; index < first + 5; ++index) {
            flags += dice[index]->held() ? "H" : "-";
        }
        rows.append(flags);
    }
    return rows;
}

// Runs through all roll rows of the card in one flat list, to be compared with the list that the
// overload below reads from the server's record.
QList<int> faces_of(QWidget* card) {
    QList<int> faces;
    for (const DieSlot* die : card->findChildren<DieSlot*>()) {
        faces.append(die->face());
    }
    return faces;
}

// Goes roll by roll and die by die: in a turn of two rolls, the second roll's faces start at index
// 5.
QList<int> faces_of(const QJsonObject& turn) {
    QList<int> faces;
    for (const QJsonValue& one : turn.value("rolls").toArray()) {
        for (const QJsonValue& die : one.toObject().value("dice").toArray()) {
            faces.append(die.toInt());
        }
    }
    return faces;
}

// `history` with one die of one roll showing the next face.
QJsonObject with_changed_die(QJsonObject history, int turn, int roll, int die) {
    // The three positions count from zero and must exist in the history.
    QJsonArray turns = history.value("turns").toArray();
    QJsonObject turn_record = turns[turn].toObject();
    QJsonArray rolls = turn_record.value("rolls").toArray();
    QJsonObject roll_record = rolls[roll].toObject();
    QJsonArray dice = roll_record.value("dice").toArray();
    // The result is again a face from 1 to 6 but never the old one: 3 becomes 4, and 6 becomes 6 %
    // 6 + 1 = 1.
    dice[die] = dice[die].toInt() % 6 + 1;
    // Qt's JSON getters hand out copies, so each level changed has to be written back into the one
    // above it. With one of these assignments left out, the history would come back unchanged.
    roll_record["dice"] = dice;
    rolls[roll] = roll_record;
    turn_record["rolls"] = rolls;
    turns[turn] = turn_record;
    history["turns"] = turns;
    return history;
}

}  // namespace

// The tests that need a server share the one started in initTestCase, except the one that stops
// its server, which starts its own. Each of them signs in its own app and creates its own match,
// so no test reads another's turns.
class TestDiceHistoryPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void rounds_newest_first_with_held_dice();
    void a_reader_hears_each_roll_with_its_faces_and_holds();
    void no_turns_data();
    void no_turns();
    void reloads_when_shown_again_never_on_notifications();
    void a_failed_load_offers_a_retry();
    void finished_match_screenshots();

  private:
    static DiceHistoryPage* _open(SignedInApp& app, const QJsonObject& match);
    static ListColumn* _list(DiceHistoryPage* page) { return page->findChild<ListColumn*>(); }
    // The texts in the order of the list, with a button's text in square brackets, as in "[Erneut
    // versuchen]".
    static QStringList _texts(DiceHistoryPage* page) { return page_texts(_list(page)); }
    // The page's list showing these cards instead, as the page lays them out.
    static void _show_cards(DiceHistoryPage* page, const QJsonObject& history,
                            const QHash<QString, UserRecord>& users);
    static QList<QWidget*> _cards(DiceHistoryPage* page);
    // The colour of the fairness verdict's text.
    static QColor _verdict_colour(DiceHistoryPage* page);

    ServerFixture _server;
};

void TestDiceHistoryPage::initTestCase() {
    // A skip here skips all tests of the class, so a build without the server reports skips
    // instead of failures.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// The turn cards in list order; headings are frames too.
QColor TestDiceHistoryPage::_verdict_colour(DiceHistoryPage* page) {
    // Finds the verdict by the words that the passing and the failing one both begin with. Without
    // such a label the result is an invalid colour, which matches no palette colour.
    for (QLabel* label : _list(page)->findChildren<QLabel*>()) {
        if (label->text().startsWith("Würfel geprüft")) {
            // A label takes on its style's colours when it is polished, so the palette is read
            // only after that.
            label->ensurePolished();
            return label->palette().color(QPalette::WindowText);
        }
    }
    return {};
}

QList<QWidget*> TestDiceHistoryPage::_cards(DiceHistoryPage* page) {
    QList<QWidget*> cards;
    // Only direct children count, so frames nested inside a card are left out, and the variant
    // tells the cards from the headings beside them.
    for (QWidget* child : _list(page)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property("variant") == "Card") {
            cards.append(child);
        }
    }
    return cards;
}

void TestDiceHistoryPage::_show_cards(DiceHistoryPage* page, const QJsonObject& history,
                                      const QHash<QString, UserRecord>& users) {
    // The loaded cards go first, so that the texts and cards read afterwards come from the given
    // history alone.
    UI::clear(_list(page));
    for (QWidget* card : DiceHistoryCards(users).build(history)) {
        _list(page)->layout()->addWidget(card);
    }
    app_support::settle_layouts();
}

// The match id is set before the push, because showing the page starts the load. The page is
// returned before the history has arrived, so callers wait with QTRY for its content.
DiceHistoryPage* TestDiceHistoryPage::_open(SignedInApp& app, const QJsonObject& match) {
    auto* page = new DiceHistoryPage;
    page->match_id = match.value("matchId").toString();
    app.shell()->push(page);
    return page;
}

// Round 1 played by both, the user rolling in round 2: the running turn on top, then Anna's turn
// above the user's. The user's second roll of round 1 kept the first die.
void TestDiceHistoryPage::rounds_newest_first_with_held_dice() {
    SignedInApp app(_server.config_path());
    User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    Backend& me = app.backend();
    QJsonObject match = new_match(me, {anna.id()});
    match = roll(me, match);
    match = roll(me, match, {true, false, false, false, false});
    match = score(me, match, "threeKind");
    match = roll(anna.backend(), match);
    match = score(anna.backend(), match, "fiveKind");
    // No score follows, so this turn stays open and reads "würfelt noch …" where a finished one
    // shows its points.
    match = roll(me, match);
    const QJsonArray turns = turns_of(me, match);
    QCOMPARE(turns.size(), 3);

    DiceHistoryPage* page = _open(app, match);
    QTRY_VERIFY(!_cards(page).isEmpty());
    // The dice fall at random, so the points are taken from the server's record. A category that
    // earned nothing still shows, as "Dreierpasch · 0".
    const auto outcome = [](const QJsonValue& turn, const QString& name) {
        return QString("%1 · %2").arg(name).arg(turn.toObject().value("points").toInt());
    };
    // A match still running has no verdict: the list starts with the heading of its newest round.
    QCOMPARE(_texts(page), QStringList({"RUNDE 2", "Du", "würfelt noch …", "1.", "RUNDE 1", "Anna",
                                        outcome(turns[1], "Fünferpasch"), "1.", "Du",
                                        outcome(turns[0], "Dreierpasch"), "1.", "2."}));
    const QList<QWidget*> cards = _cards(page);
    QCOMPARE(cards.size(), 3);
    QCOMPARE(held_of(cards[0]), QStringList({"-----"}));
    QCOMPARE(held_of(cards[2]), QStringList({"-----", "H----"}));
    // Cards and turns run in opposite directions: of the three, cards[2] belongs to turns[0] and
    // cards[0] to turns[2].
    QCOMPARE(faces_of(cards[2]), faces_of(turns[0].toObject()));
    QCOMPARE(faces_of(cards[0]), faces_of(turns[2].toObject()));
}

// Each roll row is one element for a screen reader, named with its faces in order and the holds.
void TestDiceHistoryPage::a_reader_hears_each_roll_with_its_faces_and_holds() {
    SignedInApp app(_server.config_path());
    Backend& me = app.backend();
    QJsonObject match = new_match(me, {});
    match = roll(me, match);
    match = roll(me, match, {true, false, true, false, false});
    const QJsonArray rolls = turns_of(me, match)[0].toObject().value("rolls").toArray();
    DiceHistoryPage* page = _open(app, match);
    QTRY_VERIFY(!_cards(page).isEmpty());
    QStringList heard;
    // Looks at every widget in the card, so a die that repeated its roll's name would make the
    // list longer than the two names expected.
    for (QWidget* widget : _cards(page).first()->findChildren<QWidget*>()) {
        const QString name = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        if (name.contains(". Wurf: ")) {
            heard.append(name);
        }
    }
    // The words expected for one die, built from the server's record because the faces are random;
    // both positions count from zero.
    const auto spoken = [&rolls](int roll, int die) {
        const QJsonObject record = rolls[roll].toObject();
        const QString face = DieButton::face_word(record.value("dice").toArray()[die].toInt());
        return record.value("held").toArray()[die].toBool() ? face + ", gehalten" : face;
    };
    QCOMPARE(heard,
             (QStringList{QString("1. Wurf: %1; %2; %3; %4; %5")
                              .arg(spoken(0, 0), spoken(0, 1), spoken(0, 2), spoken(0, 3), spoken(0, 4)),
                          QString("2. Wurf: %1; %2; %3; %4; %5")
                              .arg(spoken(1, 0), spoken(1, 1), spoken(1, 2), spoken(1, 3), spoken(1, 4))}));
    // The comparison above takes its holds from the record. This one checks them against the moves
    // sent: two dice kept for the second roll, none for the first.
    QVERIFY(heard[1].count(", gehalten") == 2 && !heard[0].contains("gehalten"));
}

// Three shapes of an answer without turns: the history null, present with an empty list, or
// absent. Each must lead to the same single sentence.
void TestDiceHistoryPage::no_turns_data() {
    QTest::addColumn<QJsonObject>("history");
    QTest::newRow("null history") << QJsonObject{{"players", QJsonArray{"a"}}, {"history", QJsonValue()}};
    QTest::newRow("no turns") << QJsonObject{{"players", QJsonArray{"a"}},
                                             {"history", QJsonObject{{"turns", QJsonArray()}}}};
    QTest::newRow("history missing") << QJsonObject{{"players", QJsonArray{"a"}}};
}

void TestDiceHistoryPage::no_turns() {
    QFETCH(QJsonObject, history);
    QWidget list;
    auto* column = new QVBoxLayout(&list);
    // Needs neither page nor server, and the map of users can stay empty, as no player is named
    // without turns.
    for (QWidget* card : DiceHistoryCards({}).build(history)) {
        column->addWidget(card);
    }
    QCOMPARE(page_texts(&list), QStringList({"Noch keine Züge."}));
}

// A turn played while the page is open shows once the page is uncovered again; a notification for
// the match loads nothing.
void TestDiceHistoryPage::reloads_when_shown_again_never_on_notifications() {
    SignedInApp app(_server.config_path());
    Backend& me = app.backend();
    QJsonObject match = new_match(me, {});
    DiceHistoryPage* page = _open(app, match);
    QTRY_COMPARE(_texts(page), QStringList({"Noch keine Züge."}));

    match = roll(me, match);
    // Capturing starts after the first load has shown, so that load's request is not counted.
    LogCapture log;
    const QString content = QString(R"({"matchId": "%1"})").arg(match.value("matchId").toString());
    // A directly connected receiver on the same thread runs before emit returns, so the count
    // below can be read without waiting.
    emit me.notification_received({.code = Backend::NOTIFY_YOUR_TURN, .content = content});
    emit me.notification_received({.code = Backend::NOTIFY_GAME_OVER, .content = content});
    QCOMPARE(log.count("sending POST /v1/rpc/get_match_history"), 0);

    // Covering the page and uncovering it again is what triggers the reload.
    app.shell()->push(new Page);
    app.shell()->pop();
    QTRY_COMPARE(_texts(page), QStringList({"RUNDE 1", "Du", "würfelt noch …", "1."}));
}

// The server is away: the error with a retry, which loads again once it is back.
void TestDiceHistoryPage::a_failed_load_offers_a_retry() {
    // A server of its own, since stopping the shared one would take it away from the other tests.
    ServerFixture server;
    QVERIFY(server.start());
    SignedInApp app(server.config_path());
    const QJsonObject match = new_match(app.backend(), {});
    QVERIFY(app.wait_for_socket());
    server.stop();

    DiceHistoryPage* page = _open(app, match);
    QTRY_COMPARE(_texts(page), QStringList({Backend::UNREACHABLE, "[Erneut versuchen]"}));
    QVERIFY(server.start());
    QCoreApplication::processEvents();
    // The texts compared above show that the retry is the only button in the list, so looking it
    // up by type is enough.
    tap(_list(page)->findChild<QPushButton*>());
    QTRY_COMPARE(_texts(page), QStringList({"Noch keine Züge."}));
}

// Every turn rolls three times, keeping more dice each time. The finished match shows its verdict on
// top; the same history with one die changed names the roll, and one without its match id says that it
// cannot be checked.
void TestDiceHistoryPage::finished_match_screenshots() {
    SignedInApp app(_server.config_path());
    User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    QJsonObject match = new_match(app.backend(), {anna.id()});
    // Two players fill 13 rounds, which makes 26 turns of three rolls each, 78 rolls in all.
    while (match.value("status").toString() == "active") {
        Backend& player =
            match.value("currentPlayer").toString() == anna.id() ? anna.backend() : app.backend();
        match = roll(player, match);
        match = roll(player, match, {true, false, true, false, false});
        match = roll(player, match, {true, true, true, false, false});
        // QJsonObject sorts its keys, so this takes the alphabetically first category of the
        // preview, whatever it scores. The preview must not be empty, as first() needs an element.
        const QString category = match.value("view").toObject().value("preview").toObject().keys().first();
        match = score(player, match, category);
    }

    QJsonObject tampered = test_users::call(app.backend(), MatchCalls::GET_MATCH_HISTORY,
                                            {{MatchCalls::MATCH_ID, match.value("matchId")}});
    // Copied before the die is changed, so this history differs from the played one by the missing
    // id alone.
    QJsonObject without_match_id = tampered;
    without_match_id.remove("matchId");
    // The second turn's second roll, fifth die. The first turn's three rolls come before it, so it
    // is roll 3 + 2 = 5, and the second turn still belongs to round 1: hence "Wurf 5 (Runde 1)"
    // below.
    tampered["history"] = with_changed_die(tampered.value("history").toObject(), 1, 1, 4);
    const QHash<QString, UserRecord> users =
        QCoro::waitFor(app.backend().get_users({app.backend().user_id(), anna.id()}));

    // Dark is switched on and not back, so light has to come first.
    for (const char* look : {"light", "dark"}) {
        if (QString(look) == "dark") {
            app.set_dark(true);
        }
        DiceHistoryPage* page = _open(app, match);
        // The verdict's card and one per turn.
        QTRY_COMPARE(_cards(page).size(), 27);
        QCOMPARE(_texts(page).first(), QString("Würfel geprüft: alle 78 Würfe stimmen."));
        QCOMPARE(_verdict_colour(page), Palette::INK);
        // Only the first 32 characters of the commitment are compared, which leaves open how the
        // text goes on after them.
        QVERIFY(_texts(page).at(1).startsWith(
            "Zusage zu Beginn:\n" +
            match.value("fairness").toObject().value("commitment").toString().left(32)));
        QCOMPARE(_texts(page).at(2), QString("RUNDE 13"));
        app.save_screenshot(SCREENSHOT_DIR, QString("dice_history_%1.png").arg(look));

        _show_cards(page, tampered, users);
        QCOMPARE(_texts(page).first(), QString("Würfel geprüft: Wurf 5 (Runde 1) stimmt nicht."));
        QCOMPARE(_verdict_colour(page), Palette::DANGER);
        app.save_screenshot(SCREENSHOT_DIR, QString("dice_history_tampered_%1.png").arg(look));

        // Every roll's faces depend on the match id: without it nothing is judged.
        _show_cards(page, without_match_id, users);
        // The colour is not asked for here, as _verdict_colour looks for a different beginning.
        QCOMPARE(_texts(page).first(),
                 QString("Würfel nicht prüfbar: Dem Verlauf fehlt die Kennung der Partie."));
    }
}

// The Q_OBJECT class is defined in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestDiceHistoryPage)
#include "test_dice_history_page.moc"
