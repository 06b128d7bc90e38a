// Two people's whole way through the app against one real tolvani-server: each app runs in a
// process of its own (this program again, as a JourneyPerson) and is driven only by taps, typing and
// keys. Anna's app is light, Ben's dark, so that the screenshots show every screen in both.
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "journey_person.h"
#include "notification_stand_in.h"
#include "server_fixture.h"
#include "server_storage.h"
#include "test_accounts.h"

namespace {

constexpr int ANSWER_MS = 60000;

// One person's app, in its own process, and the commands it is given.
class Person {
  public:
    Person(QString name, const QString& server_cfg, bool dark) : _name(std::move(name)) {
        // The server's database is the test's own, so plain names are free, and read well in the pictures.
        _username = _name.toLower();
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationFilePath(),
                       {"--person", server_cfg, dark ? "dark" : "light", SCREENSHOT_DIR});
    }
    ~Person() {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(ANSWER_MS)) {
            _process.kill();
            _process.waitForFinished();
        }
    }

    const QString& name() const { return _name; }
    const QString& username() const { return _username; }
    QString email() const { return _username + "@example.org"; }
    const QString& failure() const { return _answer; }

    bool tap(const QString& text) { return _do({"tap", text}); }
    // The button-th button inside the row with that title or subtitle.
    bool tap_in_row(const QString& row, int button) {
        return _do({"tap_in_row", row, QString::number(button)});
    }
    bool type(const QString& placeholder, const QString& text) { return _do({"type", placeholder, text}); }
    bool key(const QString& name) { return _do({"key", name}); }
    bool wait(const QString& text) { return _do({"wait", text}); }
    bool wait_gone(const QString& text) { return _do({"wait_gone", text}); }
    bool wait_in_row(const QString& row, const QString& text) { return _do({"wait_in_row", row, text}); }
    bool badge(const QString& tab, const QString& count) { return _do({"badge", tab, count}); }
    bool shot(const QString& screen) { return _do({"shot", screen + (_dark ? "_dark" : "_light")}); }
    bool roll() { return _do({"roll"}); }
    // The window goes to the background, as when another program is used.
    bool minimise() { return _do({"minimise"}); }
    bool score() { return _do({"score"}); }
    bool turn() { return roll() && score(); }
    // Scores without waiting for the answer.
    bool try_score() { return _do({"try_score"}); }
    // The index-th button without a text on the page, in the order they were made.
    bool tap_icon(int index) { return _do({"tap_icon", QString::number(index)}); }
    bool wait_avatar(const QString& row) { return _do({"wait_avatar", row}); }
    // Back as far as it goes, then the home tab.
    bool go_home() {
        for (int step = 0; step < 4; ++step) {
            key("Escape");
        }
        return tap("Start");
    }
    QStringList texts() {
        _do({"texts"});
        return _answer.mid(3).split(" ¦ ");
    }
    void set_dark(bool dark) { _dark = dark; }

  private:
    bool _do(const QStringList& command) {
        _process.write((command.join('\t') + '\n').toUtf8());
        while (!_process.canReadLine() && _process.waitForReadyRead(ANSWER_MS)) {
        }
        _answer = _process.canReadLine() ? QString::fromUtf8(_process.readLine()).trimmed()
                                         : "fail no answer from the app";
        return _answer.startsWith("ok");
    }

    QString _name;
    QString _username;
    bool _dark = false;
    QProcess _process;
    QString _answer;
};

// Each step names the person and what their screen showed when it failed.
#define STEP(person, action) \
    QVERIFY2((person).action, qPrintable((person).name() + ": " + (person).failure()))

// The result card's lines as "1. Name | 123 Punkte", the same for everyone.
QStringList result_rows(const QStringList& texts) {
    static const QRegularExpression line(R"(^\d\. .* \| \d+ Punkte$)");
    QStringList rows = texts.filter(line);
    rows.replaceInStrings(" (du) |", " |");
    return rows;
}

// Each player's points on the result card, by username.
QHash<QString, int> points_on(const QStringList& rows) {
    static const QRegularExpression row(R"(^\d\. (\S+) \| (\d+) Punkte$)");
    QHash<QString, int> points;
    for (const QString& line : rows) {
        const QRegularExpressionMatch match = row.match(line);
        points[match.captured(1)] = match.captured(2).toInt();
    }
    return points;
}

}  // namespace

class TestJourney : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void two_friends_chat_and_play_a_match_to_the_end();

  private:
    void _register(Person& person);
    void _register_both(Person& anna, Person& ben);
    void _befriend(Person& anna, Person& ben);
    void _chat(Person& anna, Person& ben);
    void _play_match(Person& anna, Person& ben);
    void _look_back(Person& anna, Person& ben);
    void _four_in_a_row(Person& anna, Person& ben);
    void _rematch(Person& anna, Person& ben);
    void _restart_mid_turn(Person& anna, Person& ben);
    void _profile(Person& anna, Person& ben);
    void _delete_account(Person& anna, Person& ben);
    bool _desktop_shows(const QString& title) const;

    ServerFixture _server;
    // The desktop's notification service on the session bus that both apps share.
    std::unique_ptr<NotificationStandIn> _desktop;
};

void TestJourney::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _desktop = std::make_unique<NotificationStandIn>();
    QVERIFY(_desktop->registered());
}

void TestJourney::_register(Person& person) {
    STEP(person, tap("Noch kein Konto? Jetzt registrieren!"));
    STEP(person, type("E-Mail-Adresse", person.email()));
    STEP(person, type("Passwort", test_accounts::PASSWORD));
    STEP(person, type("Nutzername", person.username()));
    STEP(person, shot("start"));
    STEP(person, tap("Jetzt registrieren"));
    STEP(person, wait("Gerade läuft keine Partie."));
    STEP(person, shot("home"));
}

void TestJourney::_register_both(Person& anna, Person& ben) {
    _register(anna);
    _register(ben);
    for (Person* person : {&anna, &ben}) {
        STEP(*person, tap("Spiele"));
        STEP(*person, wait("Weitere Spiele sind in Arbeit."));
        STEP(*person, shot("games"));
        STEP(*person, tap("Start"));
    }
}

void TestJourney::_befriend(Person& anna, Person& ben) {
    STEP(anna, tap("Freunde"));
    STEP(anna, tap("Freund hinzufügen"));
    STEP(anna, type("Nutzername, z. B. anna_92", "@" + ben.username()));
    STEP(anna, shot("add_friend"));
    STEP(anna, tap("Anfrage senden"));
    STEP(anna, wait("@" + ben.username() + " · wartet auf Antwort"));

    STEP(ben, badge("Freunde", "1"));
    STEP(ben, tap("Freunde"));
    STEP(ben, wait("möchte mit dir befreundet sein"));
    STEP(ben, tap_in_row(anna.username(), 1));
    STEP(ben, wait("Ihr seid jetzt befreundet"));
    STEP(ben, wait("FREUNDE (1)"));
    STEP(ben, badge("Freunde", ""));
    STEP(anna, wait("FREUNDE (1)"));
    STEP(anna, wait(ben.username() + " | "));
    STEP(anna, shot("friends"));
    STEP(ben, shot("friends"));
}

void TestJourney::_chat(Person& anna, Person& ben) {
    const QString question = "Hallo Ben, Lust auf eine Runde?";
    const QString answer = "Klar, fang du an!";
    STEP(anna, tap_in_row(ben.username(), 0));
    STEP(anna, wait("Noch keine Nachrichten. Sag hallo!"));
    STEP(anna, type("Nachricht schreiben …", question));
    STEP(anna, key("Return"));
    STEP(anna, wait(question));

    STEP(ben, tap("Start"));
    STEP(ben, wait_in_row(anna.username(), "1"));
    STEP(ben, wait(anna.username() + " | " + question));
    STEP(ben, tap(anna.username()));
    STEP(ben, wait(question));
    STEP(ben, type("Nachricht schreiben …", answer));
    STEP(ben, key("Return"));
    STEP(ben, wait(answer));
    STEP(ben, shot("chat"));
    STEP(anna, wait(answer));
    STEP(anna, shot("chat"));
    // Read, so nothing is counted any more.
    STEP(ben, key("Escape"));
    STEP(ben, wait(anna.username() + " | Du: " + answer));
    STEP(ben, badge("Start", ""));
}

// Anna challenges Ben from his page while Ben, in his friends tab, has the app in the background: the
// challenge and then his turn reach him as one desktop notification, which brings him to the match
// and its clock. Twelve hours into Anna's turn he nudges her. From then on each dice page follows the
// other's moves as they come in.
bool TestJourney::_desktop_shows(const QString& title) const {
    return std::any_of(_desktop->shown.begin(), _desktop->shown.end(),
                       [&](const NotificationStandIn::Shown& shown) { return shown.title == title; });
}

void TestJourney::_play_match(Person& anna, Person& ben) {
    STEP(anna, key("Escape"));
    STEP(anna, tap(ben.username()));
    STEP(anna, wait("Herausfordern"));
    STEP(anna, shot("friend"));
    // With two games for two, the challenge asks which one.
    STEP(anna, tap("Herausfordern"));
    STEP(anna, tap("Dice"));
    STEP(anna, tap(ben.username()));
    STEP(anna, wait("Partie mit 1 Freund starten"));
    STEP(anna, shot("new_match"));
    STEP(ben, tap("Freunde"));
    STEP(ben, minimise());
    STEP(anna, tap("Partie mit 1 Freund starten"));
    QTRY_VERIFY_WITH_TIMEOUT(_desktop_shows("Neue Partie"), ANSWER_MS);
    STEP(anna, turn());
    QTRY_VERIFY_WITH_TIMEOUT(_desktop_shows("Du bist dran"), ANSWER_MS);
    QCOMPARE(_desktop->shown.last().replaces_id, _desktop->shown.first().id);
    _desktop->click(_desktop->shown.last().id);
    STEP(ben, wait("Noch 6 Tage"));
    STEP(ben, turn());
    // The move is stored once its answer shows.
    STEP(ben, wait(anna.username() + " ist dran"));
    ServerStorage(_server.database_path())
        .execute("UPDATE matches SET turn_started_at = turn_started_at - 43200000 WHERE status = 'active'");
    STEP(ben, go_home());
    STEP(ben, tap("Dice · " + anna.username()));
    STEP(ben, wait("[Anstupsen]"));
    STEP(ben, tap("Anstupsen"));
    STEP(ben, wait(anna.username() + " wurde angestupst."));
    // Anna, on the match's own page, hears who nudged her.
    STEP(anna, wait(ben.username() + " hat dich angestupst: Du bist dran."));
    STEP(ben, shot("nudged"));
    for (int round = 2; round <= 13; ++round) {
        for (Person* person : {&anna, &ben}) {
            STEP(*person, roll());
            if (round == 2) {
                STEP(*person, shot("dice_mid_turn"));
            }
            STEP(*person, score());
        }
    }

    STEP(anna, wait("Revanche"));
    STEP(ben, wait("Revanche"));
    const QStringList card = result_rows(anna.texts());
    QCOMPARE(card.size(), 2);
    QCOMPARE(result_rows(ben.texts()), card);
    const QHash<QString, int> points = points_on(card);
    QVERIFY2(points.value(card.first().section(' ', 1, 1)) >= points.value(card.last().section(' ', 1, 1)),
             qPrintable(card.join(", ")));
    // Both win a tie.
    for (auto [me, other] : {std::pair(&anna, &ben), std::pair(&ben, &anna)}) {
        const bool won = points.value(me->username()) >= points.value(other->username());
        STEP(*me, wait(won ? "Gewonnen!" : "Platz 2 von 2"));
        STEP(*me, shot("result"));
    }
}

// Both find the whole match in its history, and their home tabs show how it ended.
void TestJourney::_look_back(Person& anna, Person& ben) {
    const QHash<QString, int> points = points_on(result_rows(anna.texts()));
    for (auto [me, other] : {std::pair(&anna, &ben), std::pair(&ben, &anna)}) {
        STEP(*me, tap_icon(1));
        STEP(*me, wait("RUNDE 13"));
        static const QRegularExpression scored_turn(R"(^.+ · \d+$)");
        QTRY_COMPARE_WITH_TIMEOUT(me->texts().filter(scored_turn).size(), 26, 20000);
        STEP(*me, shot("history"));

        const int mine = points.value(me->username());
        const int theirs = points.value(other->username());
        const QString word = mine == theirs ? "Unentschieden" : mine > theirs ? "Gewonnen" : "Verloren";
        STEP(*me, go_home());
        STEP(*me, wait(QString("Dice · %1 | %2 %3:%4").arg(other->username(), word).arg(mine).arg(theirs)));
        STEP(*me, shot("home_played"));
    }
}

// Anna starts four-in-a-row from the games tab and wins along the bottom row; each drops by a tap
// on a column once the other's drop has come in.
void TestJourney::_four_in_a_row(Person& anna, Person& ben) {
    STEP(anna, tap("Spiele"));
    STEP(anna, tap("Vier gewinnt"));
    STEP(anna, tap(ben.username()));
    STEP(anna, tap("Partie mit 1 Freund starten"));
    STEP(anna, wait("Du bist am Zug"));
    STEP(anna, tap("Spalte 1, noch 6 frei"));
    STEP(ben, tap("Vier gewinnt · " + anna.username()));
    for (int column = 1; column <= 3; ++column) {
        STEP(ben, tap(QString("Spalte %1, noch 5 frei").arg(column)));
        STEP(anna, tap(QString("Spalte %1, noch 6 frei").arg(column + 1)));
    }
    STEP(anna, wait("Gewonnen!"));
    STEP(anna, shot("four_in_a_row_won"));
    STEP(ben, wait("Verloren"));
    STEP(ben, shot("four_in_a_row_lost"));
    STEP(anna, go_home());
    STEP(ben, go_home());
}

void TestJourney::_rematch(Person& anna, Person& ben) {
    STEP(ben, tap("Dice · " + anna.username()));
    STEP(ben, tap("Revanche"));
    STEP(ben, wait("Partie mit 1 Freund starten"));
    STEP(ben, wait_in_row(anna.username(), "@" + anna.username()));
    STEP(ben, shot("new_match"));
    STEP(ben, tap("Partie mit 1 Freund starten"));
    STEP(ben, wait("Noch 13 Runden"));
}

// Ben has rolled when the server goes away: scoring fails, and once the server is back the turn
// goes through, and the chat that Anna kept open hears Ben again.
void TestJourney::_restart_mid_turn(Person& anna, Person& ben) {
    STEP(anna, go_home());
    STEP(anna, tap("Freunde"));
    STEP(anna, tap_in_row(ben.username(), 0));
    STEP(anna, wait("Klar, fang du an!"));

    STEP(ben, roll());
    _server.stop();
    STEP(ben, try_score());
    STEP(ben, wait("nicht erreichbar"));
    STEP(ben, shot("dice_unreachable"));
    QVERIFY(_server.start());
    STEP(ben, score());
    STEP(ben, wait("Noch 13 Runden"));

    const QString after = "Bin wieder da.";
    STEP(ben, go_home());
    STEP(ben, tap(anna.username()));
    STEP(ben, wait("Klar, fang du an!"));
    STEP(ben, type("Nachricht schreiben …", after));
    STEP(ben, key("Return"));
    STEP(anna, wait(after));
}

// Anna renames herself and picks an avatar, which Ben sees once his pages load again. She looks
// through the pages she uses in the dark look, and goes back.
void TestJourney::_profile(Person& anna, Person& ben) {
    const QString new_name = "Anna Berg";
    STEP(anna, go_home());
    STEP(anna, tap("Profil"));
    STEP(anna, type("So sehen dich andere", new_name));
    STEP(anna, tap("Speichern"));
    STEP(anna, wait("Gespeichert"));
    STEP(anna, tap("Avatar ändern"));
    STEP(anna, wait("MOTIV"));
    // After the header's back button come the colour discs.
    STEP(anna, tap_icon(1 + 2));
    STEP(anna, tap("🐯"));
    STEP(anna, shot("avatar_picker"));
    STEP(anna, tap("Speichern"));
    STEP(anna, wait("DARSTELLUNG"));
    STEP(anna, shot("profile"));

    STEP(anna, tap("Dunkel"));
    anna.set_dark(true);
    STEP(anna, wait("DARSTELLUNG"));
    STEP(anna, shot("profile"));
    STEP(anna, tap("Avatar ändern"));
    STEP(anna, wait("MOTIV"));
    STEP(anna, shot("avatar_picker"));
    STEP(anna, key("Escape"));
    STEP(anna, tap("Konto löschen"));
    STEP(anna, wait("Konto endgültig löschen"));
    STEP(anna, shot("delete_account"));
    STEP(anna, key("Escape"));
    STEP(anna, tap("Freunde"));
    STEP(anna, tap("Freund hinzufügen"));
    STEP(anna, shot("add_friend"));
    STEP(anna, go_home());
    STEP(anna, tap("Profil"));
    STEP(anna, tap("Hell"));
    anna.set_dark(false);
    STEP(anna, wait("DARSTELLUNG"));

    STEP(ben, go_home());
    STEP(ben, tap("Freunde"));
    STEP(ben, wait(new_name + " | "));
    STEP(ben, wait_avatar(new_name));
    STEP(ben, tap(new_name));
    STEP(ben, wait("Herausfordern"));
    STEP(ben, shot("friend"));
}

// Ben's rematch ends with Anna's account, and his app calls her what she is now.
void TestJourney::_delete_account(Person& anna, Person& ben) {
    STEP(anna, tap("Konto löschen"));
    STEP(anna, type("Dein Passwort", test_accounts::PASSWORD));
    STEP(anna, shot("delete_account"));
    STEP(anna, tap("Konto endgültig löschen"));
    STEP(anna, wait("Dein Konto wurde gelöscht."));
    STEP(anna, shot("start_deleted"));

    STEP(ben, go_home());
    STEP(ben, wait("Dice · Gelöschtes Konto | Abgebrochen · "));
    STEP(ben, shot("home_cancelled"));
}

void TestJourney::two_friends_chat_and_play_a_match_to_the_end() {
    Person anna("Anna", _server.config_path(), false);
    Person ben("Ben", _server.config_path(), true);
    ben.set_dark(true);
    for (auto step : {&TestJourney::_register_both, &TestJourney::_befriend, &TestJourney::_chat,
                      &TestJourney::_play_match, &TestJourney::_look_back, &TestJourney::_four_in_a_row,
                      &TestJourney::_rematch, &TestJourney::_restart_mid_turn, &TestJourney::_profile,
                      &TestJourney::_delete_account}) {
        (this->*step)(anna, ben);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--person") {
        JourneyPerson person(argv[2], QByteArray(argv[3]) == "dark", argv[4]);
        return QApplication::exec();
    }
    TestJourney test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journey.moc"
