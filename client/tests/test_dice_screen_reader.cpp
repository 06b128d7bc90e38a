// What a screen reader reads on the dice page, against a real tolvani-server: the roll button's
// count, dice before the turn's first roll and during a roll, and the lines of totals.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QTest>

#include "kit_support.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/page.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_users.h"

namespace {

// Upper limit for waits that depend on the server's answer; the waits end as soon as their
// condition holds.
constexpr int WAIT_MS = 15000;

// The first shown element under root, in the tree a reader walks, whose name starts so.
QAccessibleInterface* element(QAccessibleInterface* root, const QString& name_start) {
    // Searches depth first, testing a child before its descendants. An invisible element is
    // skipped with everything below it, and root itself is never tested. Qt owns the interfaces
    // returned, so callers must not delete them.
    for (int index = 0; index < root->childCount(); ++index) {
        QAccessibleInterface* child = root->child(index);
        if (!child || child->state().invisible) {
            continue;
        }
        if (child->text(QAccessible::Name).startsWith(name_start)) {
            return child;
        }
        if (QAccessibleInterface* found = element(child, name_start)) {
            return found;
        }
    }
    return nullptr;
}

// Returns an empty string when nothing matches, which lets the waits below poll it while the page
// is still loading.
QString name_of(QWidget* root, const QString& name_start) {
    QAccessibleInterface* found = element(QAccessible::queryAccessibleInterface(root), name_start);
    return found ? found->text(QAccessible::Name) : QString();
}

// A missing key gives an empty object or array at each step, so a record without dice yields an
// empty array.
QJsonArray roll_dice(const QJsonObject& match) {
    return match.value("view").toObject().value("state").toObject().value("dice").toArray();
}

}  // namespace

class TestDiceScreenReader : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void the_roll_button_counts_the_rolls_left_data();
    void the_roll_button_counts_the_rolls_left();
    void dice_before_the_first_roll_read_as_not_rolled();
    void rolling_dice_read_only_how_they_fall();
    void lines_of_totals_read_as_text();

  private:
    // Opens the match as the home page does and waits until it shows its dice.
    QWidget* _open(const QString& match_id);

    // Shared by the tests, while both users are made anew for each. Declared first, it outlives
    // them when the object is destroyed.
    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
    std::unique_ptr<test_users::User> _anna;
};

void TestDiceScreenReader::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// Runs before every test and data row, so each starts with its own pair of users and no matches
// from earlier ones.
void TestDiceScreenReader::init() {
    _app = std::make_unique<SignedInApp>(_server.config_path());
    _anna = std::make_unique<test_users::User>(_server.config_path(), "Anna");
    test_users::befriend(_app->backend(), _anna->backend());
}

// Releases the users in the reverse order of init(), while the server is still running.
void TestDiceScreenReader::cleanup() {
    _anna.reset();
    _app.reset();
}

QWidget* TestDiceScreenReader::_open(const QString& match_id) {
    _app->shell()->open_match(match_id, "dice");
    QWidget* page = _app->shell()->stack().last();
    // The colon and number in the prefix keep it from matching the roll button "Würfeln". This
    // helper returns a value, so QVERIFY, which returns without one, can't be used; qFatal ends
    // the run instead.
    if (!QTest::qWaitFor([page] { return !name_of(page, "Würfel 5: ").isEmpty(); }, WAIT_MS)) {
        qFatal("the dice page did not show its dice");
    }
    return page;
}

void TestDiceScreenReader::the_roll_button_counts_the_rolls_left_data() {
    QTest::addColumn<int>("rolls");
    QTest::addColumn<QString>("name");
    // The number is the rolls that remain, not those made: after one roll two are left, and after
    // two the singular "Wurf" is needed. Before the first roll no count is read.
    QTest::newRow("none yet") << 0 << "Würfeln";
    QTest::newRow("one") << 1 << "Würfeln, noch 2 Würfe";
    QTest::newRow("two") << 2 << "Würfeln, noch 1 Wurf";
}

void TestDiceScreenReader::the_roll_button_counts_the_rolls_left() {
    QFETCH(int, rolls);
    QFETCH(QString, name);
    const QString match_id = test_users::create_match(_app->backend(), {_anna->id()});
    QJsonObject match =
        test_users::call(_app->backend(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    // Every move needs the current record, so the answer to one roll is the input of the next. The
    // page is opened only afterwards and must take its count from the state the server sends.
    for (int roll = 0; roll < rolls; ++roll) {
        match = test_users::move(_app->backend(), match,
                                 {{"type", "roll"}, {"hold", QJsonArray{false, false, false, false, false}}});
    }
    QWidget* page = _open(match_id);
    QAccessibleInterface* roll = element(QAccessible::queryAccessibleInterface(page), "Würfeln");
    QVERIFY(roll);
    QCOMPARE(roll->text(QAccessible::Name), name);
    QCOMPARE(roll->role(), QAccessible::Button);
}

// The previous turn's dice show dimmed; read as current, they would tell of dice nobody has rolled.
void TestDiceScreenReader::dice_before_the_first_roll_read_as_not_rolled() {
    const QString match_id = test_users::create_match(_app->backend(), {_anna->id()});
    QWidget* page = _open(match_id);
    QCOMPARE(name_of(page, "Würfel 1: "), "Würfel 1: noch nicht gewürfelt");
    // Leaves the page so that the second _open builds its view from the match as it stands after
    // both turns.
    _app->shell()->pop();

    // The user plays first and the other player second. That brings the turn back to the user with
    // the other player's dice as the last turn.
    test_users::play_turn(_app->backend(), match_id);
    const QJsonObject match = test_users::play_turn(_anna->backend(), match_id);
    const QJsonArray rolls =
        match.value("view").toObject().value("lastTurn").toObject().value("rolls").toArray();
    // A turn may have several rolls; the last one holds the dice it ended with.
    const QJsonArray annas_dice = rolls.last().toObject().value("dice").toArray();
    page = _open(match_id);
    for (int die = 0; die < 5; ++die) {
        const QString prefix = QString("Würfel %1: ").arg(die + 1);
        QAccessibleInterface* shown = element(QAccessible::queryAccessibleInterface(page), prefix);
        QCOMPARE(shown->text(QAccessible::Name),
                 prefix + "noch nicht gewürfelt, zuletzt " + DieButton::face_word(annas_dice[die].toInt()));
        QVERIFY(shown->state().disabled);
    }
}

// The animation shows a random face every few frames; a reader hears the die being rolled, then the
// face it fell to.
void TestDiceScreenReader::rolling_dice_read_only_how_they_fall() {
    const QString match_id = test_users::create_match(_app->backend(), {_anna->id()});
    QWidget* page = _open(match_id);
    QSet<QString> heard;
    // With an interval of 0 the timer fires whenever the event loop has nothing else to do,
    // sampling the name between animation frames. The set keeps each different name once.
    QTimer listening;
    listening.setInterval(0);
    connect(&listening, &QTimer::timeout, this, [&] { heard.insert(name_of(page, "Würfel 1: ")); });
    // Listening starts before the press so that the name from before the roll is collected too.
    listening.start();
    QAccessibleInterface* roll = element(QAccessible::queryAccessibleInterface(page), "Würfeln");
    // Presses through the accessibility interface, the way a screen reader would, instead of
    // simulating a mouse click.
    roll->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // First the count shows that the roll has arrived, then the die must stop reading as being
    // rolled. Only then is the name final.
    QTRY_VERIFY_WITH_TIMEOUT(name_of(page, "Würfeln") == "Würfeln, noch 2 Würfe", WAIT_MS);
    QTRY_VERIFY(!name_of(page, "Würfel 1: ").contains("wird gewürfelt"));
    listening.stop();
    const QJsonObject match =
        test_users::call(_app->backend(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    const QString fallen = "Würfel 1: " + DieButton::face_word(roll_dice(match)[0].toInt());
    QCOMPARE(name_of(page, "Würfel 1: "), fallen);
    // The exact comparison is the point: a random face read out during the animation would add
    // another entry to the set and fail, unless it happened to be the final one.
    QCOMPARE(heard, (QSet<QString>{"Würfel 1: noch nicht gewürfelt", "Würfel 1: wird gewürfelt", fallen}));
}

// They take no taps; as buttons they would read as controls that are unavailable.
void TestDiceScreenReader::lines_of_totals_read_as_text() {
    const QString match_id = test_users::create_match(_app->backend(), {_anna->id()});
    QWidget* page = _open(match_id);
    for (const QString name : {"Oben", "Unten", "Bonus ab 63 oben"}) {
        QAccessibleInterface* line = element(QAccessible::queryAccessibleInterface(page), name);
        QVERIFY2(line, qPrintable(name));
        // element() matches only the beginning of a name, so this makes sure that nothing follows
        // it.
        QCOMPARE(line->text(QAccessible::Name), name);
        QCOMPARE(line->role(), QAccessible::StaticText);
        QVERIFY(!line->state().disabled);
        // Having no action interface and having one without actions both mean that nothing can be
        // pressed.
        QVERIFY(!line->actionInterface() || line->actionInterface()->actionNames().isEmpty());
    }
    // The counterpart: a category row must remain a button, so the text role is proven to be
    // limited to rows that take no taps.
    QCOMPARE(element(QAccessible::queryAccessibleInterface(page), "Einser")->role(), QAccessible::Button);
}

QTEST_MAIN(TestDiceScreenReader)
#include "test_dice_screen_reader.moc"
