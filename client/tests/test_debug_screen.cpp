// The developer screen driven by its buttons against a real tolvani-server.
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "kit_support.h"
#include "log_capture.h"
#include "scenes/app_window.h"
#include "scenes/debug/debug_screen.h"
#include "server_fixture.h"
#include "server_storage.h"
#include "services/match_calls.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_users.h"
#include "ui/app_look.h"

using kit_support::tap;

namespace {

const QString NO_MATCH = QStringLiteral("Erst eine Partie anlegen oder laden.");
// _press() finds buttons by their exact caption, so a caption changed on the screen has to be
// changed here too.
const QString ROLL = QStringLiteral("Würfeln (Haken = halten)");
const QString SCORE = QStringLiteral("Beste Kategorie eintragen");
const QString NEW_MATCH = QStringLiteral("Neue Solo-Partie Dice");
const QString LIST = QStringLiteral("Partien laden");
// Only the common start of the logged request, so it matches a call to whichever RPC and a count
// of 0 means that nothing was sent.
const QString ANY_CALL = QStringLiteral("sending POST /v1/rpc/");

}  // namespace

// Tests press buttons and read the lines the screen writes to its log, using the backend or the
// server's storage only to prepare or check a state. The server is shared, but each test has its
// own account and directory, so a test that starts one match finds exactly that one in the list.
class TestDebugScreen : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roll_or_score_without_a_match_calls_nothing();
    void lines_show_their_text_literally_data();
    void lines_show_their_text_literally();
    void loading_the_session_data();
    void loading_the_session();
    void score_before_rolling_asks_for_a_roll();
    void best_category_data();
    void best_category();
    void tie_goes_to_the_first_category();
    void disabled_checked_box_is_sent_as_not_held();
    void whole_solo_match_ends_in_a_bold_line();
    void listing_loads_my_dice_match_and_keeps_it_without_any();

  private:
    // Taps a button and waits for the lines it writes.
    void _press(const QString& text, int new_lines = 1);
    QStringList _lines() const;
    QTextCharFormat _last_line_format() const;
    QTextEdit* _log() const { return _screen->findChild<QTextEdit*>(); }
    QList<QCheckBox*> _hold_boxes() const { return _screen->findChildren<QCheckBox*>(); }
    // My only running match, as the server lists it.
    QString _running_match_id();

    ServerFixture _server;
    TestDevice _device;
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<AppWindow> _window;
    // Set anew by each init(), and not to be used once cleanup() has taken the window down.
    DebugScreen* _screen = nullptr;
};

void TestDebugScreen::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// A new account each time, with its session stored as the start screen leaves it.
void TestDebugScreen::init() {
    _dir = std::make_unique<QTemporaryDir>();
    // The session goes into the directory first, and the services are then built on that same
    // directory, so the screen has something to load.
    test_accounts::register_stored(_server.config_path(), _dir->path());
    _services = std::make_unique<Services>(_device, _server.config_path(), _dir->path(), &AppLook::apply);
    _window = std::make_unique<AppWindow>();
    _screen = new DebugScreen;
    _window->show_screen(_screen);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

// The window goes before the services its screen uses, and the directory goes last because the
// services work in it.
void TestDebugScreen::cleanup() {
    _window.reset();
    _services.reset();
    _dir.reset();
}

// new_lines has to be the exact number the action writes: a roll gives one, a new match two (its
// id and the state of the round). Waiting for that number is also how a test knows that the
// server's answer is in.
void TestDebugScreen::_press(const QString& text, int new_lines) {
    QPushButton* pressed = nullptr;
    for (QPushButton* button : _screen->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            pressed = button;
        }
    }
    QVERIFY(pressed);
    const qsizetype before = _lines().size();
    tap(pressed);
    QTRY_COMPARE(_lines().size(), before + new_lines);
}

// Splitting an empty text would give one empty line, so an empty log is handled apart and counts
// as zero lines.
QStringList TestDebugScreen::_lines() const {
    const QString text = _log()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

// Reads the first piece of text in the last line, which stands for the whole line as long as the
// line has one format. The log must not be empty.
QTextCharFormat TestDebugScreen::_last_line_format() const {
    return _log()->document()->lastBlock().begin().fragment().charFormat();
}

// Returns an empty string unless exactly one match is running. It calls the server itself, so call
// it before a LogCapture that counts requests.
QString TestDebugScreen::_running_match_id() {
    const QJsonArray matches =
        test_users::call(_services->backend(), MatchCalls::LIST_MATCHES).value("matches").toArray();
    return matches.size() == 1 ? matches[0].toObject().value("matchId").toString() : QString();
}

// Both buttons have to stop at the screen's own check, and the count of 0 shows that the server
// wasn't asked.
void TestDebugScreen::roll_or_score_without_a_match_calls_nothing() {
    const LogCapture log;
    _press(ROLL);
    _press(SCORE);
    QCOMPARE(_lines(), QStringList({NO_MATCH, NO_MATCH}));
    QCOMPARE(log.count(ANY_CALL), 0);
}

void TestDebugScreen::lines_show_their_text_literally_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::newRow("ampersand") << "Tom & Jerry"
                               << "Tom & Jerry" << false;
    QTest::newRow("angle bracket") << "1 < 2"
                                   << "1 < 2" << false;
    // The colour tags are taken off and turned into the format, while the ampersand and the angle
    // brackets inside them stay as they are.
    QTest::newRow("red") << "[color=red]A & B <c>[/color]"
                         << "A & B <c>" << true;
}

// Server texts can hold what rich text would read as markup.
void TestDebugScreen::lines_show_their_text_literally() {
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    // A red line comes first, so the plain rows also show that its colour doesn't run on into the
    // next line.
    _screen->write("[color=red]davor[/color]");
    _screen->write(line);
    QCOMPARE(_lines(), QStringList({"davor", shown}));
    QCOMPARE(_last_line_format().foreground().color() == QColor(Qt::red), red);
}

void TestDebugScreen::loading_the_session_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored session") << true;
    QTest::newRow("none stored") << false;
}

void TestDebugScreen::loading_the_session() {
    QFETCH(bool, stored);
    // Every test starts with a stored session, so the case without one has to log out first.
    if (!stored) {
        QCoro::waitFor(_services->backend().logout());
    }
    _press("Session laden");
    if (stored) {
        const Session& session = *_services->backend().session();
        QCOMPARE(_lines(),
                 QStringList({QString("Angemeldet als %1 (%2)").arg(session.username, session.user_id)}));
        QVERIFY(_last_line_format().foreground().color() != QColor(Qt::red));
    } else {
        QCOMPARE(_lines(),
                 QStringList({"Keine gespeicherte Session – erst über den Startbildschirm anmelden."}));
        QCOMPARE(_last_line_format().foreground().color(), QColor(Qt::red));
    }
}

void TestDebugScreen::score_before_rolling_asks_for_a_roll() {
    _press(NEW_MATCH, 2);
    // The screen shows the first eight characters of the match id, which is enough to compare with
    // the id from the server.
    QCOMPARE(_lines(), QStringList({"Neue Partie " + _running_match_id().left(8),
                                    "Runde 1 – würfeln! (bisher 0 Punkte)"}));
    // Before the first roll there is nothing to hold, so each box shows a dash and can't be
    // checked.
    for (QCheckBox* box : _hold_boxes()) {
        QCOMPARE(box->text(), QString("–"));
        QVERIFY(!box->isEnabled());
    }
    // Started only now, because creating and listing the match called the server. Scoring without
    // a roll has to be refused by the screen alone.
    const LogCapture log;
    _press(SCORE);
    QCOMPARE(_lines().last(), QString("Erst würfeln."));
    QCOMPARE(log.count(ANY_CALL), 0);
}

void TestDebugScreen::best_category_data() {
    QTest::addColumn<QJsonObject>("preview");
    QTest::addColumn<QString>("best");
    // QJsonObject keeps its keys sorted, so walking through the preview would meet chance before
    // threeKind. The expected threeKind shows that ties follow the order of the score sheet.
    QTest::newRow("tie: first in sheet order")
        << QJsonObject{{"threeKind", 17}, {"chance", 17}, {"fiveKind", 0}} << "threeKind";
    QTest::newRow("a later one strictly higher") << QJsonObject{{"sixes", 18}, {"chance", 20}} << "chance";
    // A best value of 0 still has to name a category, as a turn can't end without one.
    QTest::newRow("all nothing") << QJsonObject{{"fourKind", 0}, {"largeStraight", 0}} << "fourKind";
}

void TestDebugScreen::best_category() {
    QFETCH(QJsonObject, preview);
    QFETCH(QString, best);
    QCOMPARE(DebugScreen::best_category(preview), best);
}

// Dice 4 4 4 3 2 put in place in the server's storage: three of a kind and chance both give 17. The
// server is stopped meanwhile, as a running node keeps its own copy of the matches it moves.
void TestDebugScreen::tie_goes_to_the_first_category() {
    _press(NEW_MATCH, 2);
    // A real roll comes first, so that the stored turn has used one of its three rolls and the new
    // dice count as rolled. That is why two are still left below.
    _press(ROLL);
    const QString match_id = _running_match_id();
    _server.stop();
    // The storage object is a temporary and is gone at the end of the statement, before the server
    // opens the database again.
    ServerStorage(_server.database_path())
        .execute(
            QString(
                "UPDATE matches SET state = json_set(state, '$.dice', json('[4,4,4,3,2]')) WHERE id = '%1'")
                .arg(match_id));
    QVERIFY(_server.start());
    // Listing loads the match anew, which brings the changed dice to the screen. It writes three
    // lines: the number of matches, the match and its state.
    _press(LIST, 3);
    QCOMPARE(_lines().last(), QString("Würfel: [4, 4, 4, 3, 2] – noch 2 Wurf/Würfe"));
    _press(SCORE, 2);
    // 4 + 4 + 4 + 3 + 2 = 17 for both categories, and Dreierpasch wins because it comes first on
    // the sheet.
    QCOMPARE(_lines().mid(_lines().size() - 2),
             QStringList({"Dreierpasch: 17 Punkte", "Runde 2 – würfeln! (bisher 17 Punkte)"}));
}

// Held while it could be (the second roll keeps die 1), not after the third roll, when the boxes
// are disabled with their checks left as they were. The server refuses any held die on a turn's
// first roll, so with the turn put back to its start in the server's storage the next roll shows
// what the disabled box sends.
void TestDebugScreen::disabled_checked_box_is_sent_as_not_held() {
    _press(NEW_MATCH, 2);
    _press(ROLL);
    QCheckBox* first = _hold_boxes()[0];
    QVERIFY(first->isEnabled());
    first->setChecked(true);
    _press(ROLL);
    // The box is still checked for the third roll. After it no roll is left, so the screen
    // disables the boxes.
    _press(ROLL);
    QCOMPARE(_lines().last().right(QString("noch 0 Wurf/Würfe").size()), QString("noch 0 Wurf/Würfe"));
    // Checked and disabled at once is the state this test is about; without it the roll at the end
    // would prove nothing.
    QVERIFY(first->isChecked());
    QVERIFY(!first->isEnabled());

    const QString match_id = _running_match_id();
    const QJsonObject history = test_users::call(_services->backend(), MatchCalls::GET_MATCH_HISTORY,
                                                 {{MatchCalls::MATCH_ID, match_id}});
    const QJsonArray rolls = history.value("history")
                                 .toObject()
                                 .value("turns")
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value("rolls")
                                 .toArray();
    QCOMPARE(rolls.size(), 3);
    // Index 1 is the second roll, the first one made with the box checked. Only die 1 is held,
    // which shows that an enabled box does reach the server.
    QCOMPARE(rolls[1].toObject().value("held").toArray(), QJsonArray({true, false, false, false, false}));

    // A fourth roll in the same turn has to end in a red line. It also shows that the change in
    // storage is what lets the later roll through.
    _press(ROLL);
    QCOMPARE(_last_line_format().foreground().color(), QColor(Qt::red));

    // Stopped meanwhile, as a running node keeps its own copy of the matches it moves.
    _server.stop();
    // Three rolls left is the start of a turn. Only the server's state changes: the screen isn't
    // reloaded, so its box stays checked and disabled.
    ServerStorage(_server.database_path())
        .execute(QString("UPDATE matches SET state = json_set(state, '$.rollsLeft', 3) WHERE id = '%1'")
                     .arg(match_id));
    QVERIFY(_server.start());
    // Had the box been sent as held, the server would refuse this roll and the line would be red.
    _press(ROLL);
    QVERIFY2(_last_line_format().foreground().color() != QColor(Qt::red), qPrintable(_lines().last()));
    // Scoring goes through as well, so screen and server agree on the match again after the
    // change.
    _press(SCORE, 2);
    QVERIFY(_last_line_format().foreground().color() != QColor(Qt::red));
}

void TestDebugScreen::whole_solo_match_ends_in_a_bold_line() {
    _press(NEW_MATCH, 2);
    // One round for each of the 13 categories. A score writes two lines, the points and then the
    // next round; after the last round the second line is the final result.
    for (int round = 1; round <= 13; ++round) {
        _press(ROLL);
        _press(SCORE, 2);
    }
    const QString last = _lines().last();
    QVERIFY2(last.startsWith("Partie beendet: ") && last.endsWith(" Punkte"), qPrintable(last));
    QCOMPARE(_last_line_format().fontWeight(), int(QFont::Bold));
    // The finished match is dropped, so another roll finds none. The normal weight shows that bold
    // was used for the result line only.
    _press(ROLL);
    QCOMPARE(_lines().last(), NO_MATCH);
    QCOMPARE(_last_line_format().fontWeight(), int(QFont::Normal));
    QDir().mkpath(SCREENSHOT_DIR);
    QVERIFY(_window->grab().save(QDir(SCREENSHOT_DIR).filePath("debug_screen_light.png")));
}

void TestDebugScreen::listing_loads_my_dice_match_and_keeps_it_without_any() {
    _press(NEW_MATCH, 2);
    const QString match_id = _running_match_id();
    _press(LIST, 3);
    // The first two lines come from creating the match. The last one repeats the state of the
    // round, so listing has loaded the match and not just named it.
    QCOMPARE(_lines().mid(2),
             QStringList({"1 laufende Partie(n)", "  dice " + match_id.left(8) + "  ← du bist dran",
                          "Runde 1 – würfeln! (bisher 0 Punkte)"}));

    // Cancelled through the backend and not by a button, so the screen learns of it only by
    // listing again.
    test_users::cancel_match(_services->backend(), match_id);
    // With no match to name or load, listing writes just the line with the number.
    _press(LIST);
    QCOMPARE(_lines().last(), QString("0 laufende Partie(n)"));
    // The screen keeps the cancelled match: a roll still goes to it, and the server refuses it.
    const LogCapture log;
    _press(ROLL);
    // One request went out, so the refusal in the red line came from the server and not from the
    // screen's own check for a match.
    QCOMPARE(log.count(ANY_CALL), 1);
    QCOMPARE(_last_line_format().foreground().color(), QColor(Qt::red));
}

QTEST_MAIN(TestDebugScreen)
#include "test_debug_screen.moc"
