// The new match page pushed on the real shell, against a real tolvani-server with friends,
// matches and solo results that users make through the API.
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <map>

#include "kit_support.h"
#include "page_texts.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/painted_line.h"
#include "ui/palette.h"
#include "ui/rounded_panel.h"
#include "ui/row.h"
#include "ui/row_note.h"

using kit_support::picture;
using kit_support::tap;
using test_users::User;

namespace {

// More than ten, so that the last player falls outside the top ten and gets a row below it. The
// expected text "37." is written out in the leaderboard's data and has to change along with this.
constexpr int SOLO_PLAYERS = 37;

// The user has to be signed in, as me() is followed without a check.
QString username_of(User& user) {
    return user.backend().me()->username;
}

// The check badge of a friend's row; the avatar is no panel.
RoundedPanel* check_of(Row* row) {
    return row->findChild<RoundedPanel*>();
}

// Asks is_shown() and not isVisible(), because the badge stays hidden as a widget even when the
// row paints it.
bool shows_check(Row* row) {
    return check_of(row)->is_shown();
}

// Compares the whole text and takes the first match, hidden buttons included. It ends the run if
// there is none, so callers can use the result without a null check.
QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    qFatal("no button %s", qPrintable(text));
}

// Widgets added to a shown layout are laid out by queued events, a level per pass.
void settle() {
    // Call this before a tap on freshly built widgets: a tap goes by position, which is right only
    // after the layouts have run.
    for (int level = 0; level < 4; ++level) {
        QCoreApplication::processEvents();
    }
}

}  // namespace

// Opens the new match page on a real shell and checks what it shows, what a tap does and what the
// server holds afterwards. A test signs in its own app, makes friends through the API, pushes the
// page with _open() and waits for its loads before it looks at rows. Rows filled in late have no
// final place yet, so settle() comes before the taps. Most tests share one server and so see each
// other's leaderboard results; the ranking and the empty board run on servers of their own.
class TestNewMatchPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void start_button_follows_the_picks();
    void picks_that_are_no_friends_go_and_are_said_data();
    void picks_that_are_no_friends_go_and_are_said();
    void no_mutual_friends_leaves_the_solo_start();
    void a_start_opens_the_match_above_the_page_below_data();
    void a_start_opens_the_match_above_the_page_below();
    void leaderboard_highlights_the_user_data();
    void leaderboard_highlights_the_user();
    void empty_board_and_failed_loads();
    void a_game_for_one_has_no_friends_section();
    void a_game_for_two_takes_one_friend();

  private:
    std::unique_ptr<User> _friend_of(SignedInApp& app, const QString& name);
    static NewMatchPage* _open(SignedInApp& app, const QStringList& preselected = {});
    static QWidget* _list(NewMatchPage* page) { return page->findChild<QScrollArea*>()->widget(); }
    // The areas and the start button are found by object name, so the names here have to match the
    // page's. The result is null where a game lacks that part.
    static QWidget* _friends_area(NewMatchPage* page) { return page->findChild<QWidget*>("FriendsArea"); }
    static QWidget* _leaderboard_area(NewMatchPage* page) {
        return page->findChild<QWidget*>("LeaderboardArea");
    }
    static QPushButton* _start_button(NewMatchPage* page) {
        return page->findChild<QPushButton*>("StartButton");
    }
    static QList<Row*> _friend_rows(NewMatchPage* page) { return _friends_area(page)->findChildren<Row*>(); }
    static QList<Row*> _leader_rows(NewMatchPage* page) {
        return _leaderboard_area(page)->findChildren<Row*>();
    }
    // The titles of the friends' rows that are picked.
    static QStringList _picked(NewMatchPage* page);
    // The players of my only open match, as the server lists them.
    static QJsonArray _players_of_the_match(SignedInApp& app);
    static bool _loaded(NewMatchPage* page);
    static void _save_screenshots(SignedInApp& app, NewMatchPage* page, const QString& look);
    // Players who have each finished a solo match, best first on the board.
    const std::vector<std::unique_ptr<User>>& _solo_players();

    ServerFixture _server;
    // Separate from _server so that just the ranked players are on its board. Started by the first
    // call of _solo_players().
    std::unique_ptr<ServerFixture> _board_server;
    // Entry 0 holds rank 1. Declared after the server, so the users are destroyed before it.
    std::vector<std::unique_ptr<User>> _ranked;
};

void TestNewMatchPage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// The friendship is mutual when this returns, so the name shows up in a page opened afterwards.
std::unique_ptr<User> TestNewMatchPage::_friend_of(SignedInApp& app, const QString& name) {
    auto user = std::make_unique<User>(_server.config_path(), name);
    test_users::befriend(app.backend(), user->backend());
    return user;
}

NewMatchPage* TestNewMatchPage::_open(SignedInApp& app, const QStringList& preselected) {
    auto* page = new NewMatchPage;
    // The game and the picks are set before the push, which puts the page to use.
    page->game_id = "dice";
    page->preselected = preselected;
    // The shell takes the page over and destroys it after it has left the stack, so the returned
    // pointer must not be followed after that.
    app.shell()->push(page);
    return page;
}

bool TestNewMatchPage::_loaded(NewMatchPage* page) {
    // An area is empty until its load has ended and then holds rows, a hint or an error, so a
    // failed load counts too. Both areas have to exist: games without friends or without a solo
    // board need another wait.
    return !_friends_area(page)->findChildren<QWidget*>().isEmpty() &&
           !_leaderboard_area(page)->findChildren<QWidget*>().isEmpty();
}

QStringList TestNewMatchPage::_picked(NewMatchPage* page) {
    QStringList titles;
    for (Row* row : _friend_rows(page)) {
        if (row->isChecked()) {
            titles.append(row->title());
        }
    }
    return titles;
}

QJsonArray TestNewMatchPage::_players_of_the_match(SignedInApp& app) {
    const QJsonArray matches =
        test_users::call(app.backend(), MatchCalls::LIST_MATCHES).value("matches").toArray();
    // Anything but exactly one match gives an empty array, which makes the caller's comparison
    // fail.
    return matches.size() == 1 ? matches[0].toObject().value("players").toArray() : QJsonArray();
}

// Mutual friends only, by name; picking up to three, a fourth refused, one unpicked again.
void TestNewMatchPage::start_button_follows_the_picks() {
    SignedInApp app(_server.config_path());
    // Ben is made before Anna, so finding Anna first below shows that the list is sorted and not
    // in the order of making.
    const auto ben = _friend_of(app, "Ben");
    const auto anna = _friend_of(app, "Anna");
    const auto cem = _friend_of(app, "Cem");
    const auto dora = _friend_of(app, "Dora");
    User invited(_server.config_path(), "Eva");
    // Eva is invited but has not answered, and Finn below has invited without an answer; neither
    // may appear in the list.
    QVERIFY(QCoro::waitFor(app.backend().add_friend_by_id(invited.id())).ok);
    User inviting(_server.config_path(), "Finn");
    QVERIFY(QCoro::waitFor(inviting.backend().add_friend_by_id(app.backend().user_id())).ok);

    NewMatchPage* page = _open(app);
    QTRY_VERIFY(_loaded(page));
    // Buttons come in brackets and the parts of a row are joined by a bar. The comparison stops
    // after 13 texts, at the leaderboard's heading, since what follows depends on solo matches
    // that other tests finish on the shared server.
    QCOMPARE(page_texts(_list(page)).mid(0, 13),
             QStringList({"Fünf Würfel, drei Würfe, dreizehn Runden.", "ZEIT PRO ZUG", "[24 Stunden]",
                          "[3 Tage]", "[7 Tage]", "[Allein spielen]", "MIT FREUNDEN (BIS ZU 3)",
                          "Anna | @" + username_of(*anna), "Ben | @" + username_of(*ben),
                          "Cem | @" + username_of(*cem), "Dora | @" + username_of(*dora),
                          "[Freunde auswählen]", "BESTENLISTE ALLEIN"}));
    QPushButton* start = _start_button(page);
    QVERIFY(!start->isEnabled());
    // Sorted by name: 0 is Anna, 1 Ben, 2 Cem, 3 Dora.
    const QList<Row*> rows = _friend_rows(page);
    settle();

    tap(rows[0]);
    QCOMPARE(start->text(), QString("Partie mit 1 Freund starten"));
    QVERIFY(start->isEnabled());
    QVERIFY(rows[0]->isChecked());
    QVERIFY(shows_check(rows[0]));
    // The row draws it: as a widget of its own it would sit unplaced over the row's corner.
    QVERIFY(check_of(rows[0])->isHidden());
    QVERIFY(!shows_check(rows[1]));
    tap(rows[1]);
    tap(rows[2]);
    QCOMPARE(start->text(), QString("Partie mit 3 Freunden starten"));

    // Three are picked already, so this tap has to leave the row, its badge and the button's text
    // as they were.
    tap(rows[3]);
    QCOMPARE(app_support::toast_text(app.shell()), QString("Höchstens 3 Mitspieler."));
    QVERIFY(!rows[3]->isChecked());
    QVERIFY(!shows_check(rows[3]));
    QCOMPARE(start->text(), QString("Partie mit 3 Freunden starten"));
    QCOMPARE(_picked(page), QStringList({"Anna", "Ben", "Cem"}));

    tap(rows[1]);
    QVERIFY(!shows_check(rows[1]));
    QCOMPARE(start->text(), QString("Partie mit 2 Freunden starten"));
    QCOMPARE(_picked(page), QStringList({"Anna", "Cem"}));
    tap(start);
    // The pointer is only compared, not followed, since the page may already be destroyed.
    QTRY_VERIFY(!app.shell()->stack().contains(page));
    // The starter comes first, then the friends still picked; Ben was unpicked and Dora refused.
    QCOMPARE(_players_of_the_match(app), QJsonArray({app.backend().user_id(), anna->id(), cem->id()}));
}

void TestNewMatchPage::picks_that_are_no_friends_go_and_are_said_data() {
    // Who besides Anna is preselected: nobody, a stranger or a deleted account.
    QTest::addColumn<QString>("other");
    QTest::newRow("friendship ended meanwhile") << QString();
    QTest::newRow("preselected stranger") << "stranger";
    QTest::newRow("preselected deleted account") << "deleted";
}

// A rematch or challenge may preselect someone who is no (longer a) friend: the pick goes once the
// friends list shows it, with a toast, and the start button waits for that. A friendship that ends
// after the list loaded is found by the server's refusal, and the list is read again.
void TestNewMatchPage::picks_that_are_no_friends_go_and_are_said() {
    QFETCH(QString, other);
    const QString ONE_DROPPED = "1 Mitspieler ist nicht mehr dein Freund und wurde abgewählt.";
    SignedInApp app(_server.config_path());
    const auto anna = _friend_of(app, "Anna");
    QStringList picks = {anna->id()};
    // Optional, since the first case needs no second user.
    std::optional<User> zoe;
    if (!other.isEmpty()) {
        zoe.emplace(_server.config_path(), "Zoe");
        // The id is read before the account is deleted below.
        picks.append(zoe->id());
        if (other == "deleted") {
            QVERIFY(QCoro::waitFor(zoe->backend().delete_account()).ok);
        }
    }

    NewMatchPage* page = _open(app, picks);
    // Anna is preselected, but the friends have not loaded yet, so a pick can't be checked and the
    // button has to wait.
    QVERIFY(!_start_button(page)->isEnabled());
    QTRY_VERIFY(_loaded(page));
    // Zoe is no friend and gets no row, so her pick could not be undone by hand.
    QCOMPARE(_friend_rows(page).size(), 1);
    QVERIFY(_friend_rows(page)[0]->isChecked());
    QCOMPARE(_picked(page), QStringList({"Anna"}));
    QCOMPARE(_start_button(page)->text(), QString("Partie mit 1 Freund starten"));
    QVERIFY(_start_button(page)->isEnabled());
    // Without a dropped pick the only toast may be the notice of the friendship just accepted.
    const QString toast = app_support::toast_text(app.shell());
    if (!other.isEmpty()) {
        QCOMPARE(toast, ONE_DROPPED);
        settle();
        tap(_start_button(page));
        QTRY_VERIFY(!app.shell()->stack().contains(page));
        // The dropped pick must not reach the server: two players, not three.
        QCOMPARE(_players_of_the_match(app), QJsonArray({app.backend().user_id(), anna->id()}));
        return;
    }
    QVERIFY2(toast != ONE_DROPPED, qPrintable(toast));

    // Anna ends it from her side after the page has loaded, so the page still has her picked when
    // the start button is tapped.
    QVERIFY(QCoro::waitFor(anna->backend().remove_friend(app.backend().user_id())).ok);
    settle();
    tap(_start_button(page));
    // Checked straight after the tap, while the start is still waiting for its answer.
    QVERIFY(!_start_button(page)->isEnabled());
    QTRY_COMPARE(app_support::toast_text(app.shell()), ONE_DROPPED);
    // The refused start leaves the page open, and with the last pick gone the button stays
    // disabled.
    QCOMPARE(app.shell()->stack(), QList<Page*>({page}));
    QVERIFY(_picked(page).isEmpty());
    QVERIFY(!_start_button(page)->isEnabled());
}

void TestNewMatchPage::no_mutual_friends_leaves_the_solo_start() {
    SignedInApp app(_server.config_path());
    User invited(_server.config_path(), "Eva");
    // An unanswered invitation does not make a friend, so the section shows its hint although
    // somebody was invited.
    QVERIFY(QCoro::waitFor(app.backend().add_friend_by_id(invited.id())).ok);

    NewMatchPage* page = _open(app, {invited.id()});
    QTRY_VERIFY(_loaded(page));
    QCOMPARE(page_texts(_friends_area(page)),
             QStringList({"Du hast noch keine Freunde in Tolvani.", "[Freunde finden]"}));
    QVERIFY(_start_button(page)->isHidden());
    QVERIFY(page_texts(_list(page)).contains("[Allein spielen]"));

    settle();
    tap(button(_friends_area(page), "Freunde finden"));
    QCOMPARE(app.shell()->current_tab(), AppShell::TAB_FRIENDS);
    // Going to the friends tab also empties the stack, so the page must not be used from here on.
    QVERIFY(app.shell()->stack().isEmpty());
}

void TestNewMatchPage::a_start_opens_the_match_above_the_page_below_data() {
    QTest::addColumn<bool>("with_friend");
    QTest::addColumn<QString>("turn_time");  // the choice tapped; empty for the default
    QTest::addColumn<int>("turn_hours");
    // The default is a week: 7 * 24 = 168 hours.
    QTest::newRow("alone, the default week") << false << "" << 168;
    QTest::newRow("with a friend, 3 days") << true << "3 Tage" << 72;
    QTest::newRow("alone, 24 hours") << false << "24 Stunden" << 24;
}

// Opened over another page, as for a rematch: the match opens above that page, and back leads to it.
void TestNewMatchPage::a_start_opens_the_match_above_the_page_below() {
    QFETCH(bool, with_friend);
    QFETCH(QString, turn_time);
    QFETCH(int, turn_hours);
    SignedInApp app(_server.config_path());
    const auto anna = _friend_of(app, "Anna");
    auto* below = new Page;
    app.shell()->push(below);
    NewMatchPage* page = _open(app, with_friend ? QStringList{anna->id()} : QStringList{});
    QTRY_VERIFY(_loaded(page));
    settle();

    if (!turn_time.isEmpty()) {
        tap(button(_list(page), turn_time));
    }
    // Becomes null when the page is destroyed, which a plain pointer would not show.
    const QPointer<Page> closing(page);
    tap(with_friend ? _start_button(page) : button(_list(page), "Allein spielen"));
    QVERIFY(!_start_button(page)->isEnabled());
    QTRY_VERIFY(!app.shell()->stack().contains(page));
    // The page below and the new match: the match took the place of the page that started it and
    // did not go on top of it.
    QCOMPARE(app.shell()->stack().size(), 2);
    QCOMPARE(app.shell()->stack()[0], below);
    // Leaving the stack is not enough; the page also has to be destroyed.
    QTRY_VERIFY(!closing);

    const QJsonArray matches =
        test_users::call(app.backend(), MatchCalls::LIST_MATCHES).value("matches").toArray();
    QCOMPARE(matches.size(), 1);
    const QStringList players =
        with_friend ? QStringList{app.backend().user_id(), anna->id()} : QStringList{app.backend().user_id()};
    QCOMPARE(matches[0].toObject().value("players").toArray(), QJsonArray::fromStringList(players));
    // The time tapped has to arrive in hours, "3 Tage" as 72.
    QCOMPARE(matches[0].toObject().value("turnHours").toInt(), turn_hours);

    app.shell()->pop();
    QCOMPARE(app.shell()->stack(), QList<Page*>({below}));
}

const std::vector<std::unique_ptr<User>>& TestNewMatchPage::_solo_players() {
    // Playing all these matches takes long, so it is done once and the later data rows reuse the
    // result.
    if (!_ranked.empty()) {
        return _ranked;
    }
    _board_server = std::make_unique<ServerFixture>();
    if (!_board_server->start()) {
        qFatal("no server for the leaderboard");
    }
    // Keyed by id because the leaderboard names its players by owner id.
    std::map<QString, std::unique_ptr<User>> by_id;
    for (int i = 1; i <= SOLO_PLAYERS; ++i) {
        auto player = std::make_unique<User>(_board_server->config_path(), QString("Spieler%1").arg(i));
        Backend& backend = player->backend();
        // A match without opponents, played to its end, puts the player on the solo board.
        test_users::play_to_end({&backend}, test_users::create_match(backend, {}));
        const QString id = player->id();
        by_id[id] = std::move(player);
    }
    Backend& any = by_id.begin()->second->backend();
    // The limit is the number of players, so the answer can hold them all.
    const CallResult board = QCoro::waitFor(any.get_leaderboard("dice_solo", SOLO_PLAYERS));
    for (const LeaderboardRecord& record : board.records) {
        // Moves the players out of the map in the order of the board. This relies on the owners
        // being the players made above, which the separate server sees to.
        _ranked.push_back(std::move(by_id[record.owner_id]));
    }
    return _ranked;
}

void TestNewMatchPage::leaderboard_highlights_the_user_data() {
    QTest::addColumn<int>("rank");
    QTest::addColumn<QStringList>("ranks");
    QTest::addColumn<int>("own_row");
    const QStringList top = {"1.", "2.", "3.", "4.", "5.", "6.", "7.", "8.", "9.", "10."};
    QTest::newRow("inside the top ten") << 4 << top << 3;
    // own_row counts from 0: rank 4 is row 3, while rank 37 follows the ten top rows as row 10.
    QTest::newRow("at rank 37") << SOLO_PLAYERS << top + QStringList{"37."} << 10;
}

// Signed in as whoever holds the rank, since the dice decide the scores. The last case also writes
// the screenshots, with a friend picked.
void TestNewMatchPage::leaderboard_highlights_the_user() {
    QFETCH(int, rank);
    QFETCH(QStringList, ranks);
    QFETCH(int, own_row);
    const auto& players = _solo_players();
    // Catches a board that came back short before the ranks are used as indexes.
    QCOMPARE(int(players.size()), SOLO_PLAYERS);
    User& me = *players[rank - 1];
    SignedInApp app(_board_server->config_path(), {.email = me.email()});
    // The ranks tested are 4 and 37, so neither of the first two players is the user, who could
    // not be their own friend.
    test_users::befriend(app.backend(), players[0]->backend());
    test_users::befriend(app.backend(), players[1]->backend());

    NewMatchPage* page = _open(app, {players[1]->id()});
    QTRY_VERIFY(!_leader_rows(page).isEmpty());
    const QList<Row*> rows = _leader_rows(page);
    QStringList shown_ranks;
    for (Row* row : rows) {
        // The rank sits in a painted line inside the row, so the search goes through that line and
        // does not meet the score.
        shown_ranks.append(row->findChild<PaintedLine*>()->findChild<RowNote*>()->text());
    }
    QCOMPARE(shown_ranks, ranks);
    // Read for the user's own entry in board.mine, which is there even at rank 37.
    const CallResult board = QCoro::waitFor(app.backend().get_leaderboard("dice_solo"));
    QCOMPARE(rows[own_row]->title(), Backend::name_of(*me.backend().me()) + " (du)");
    // The rank goes before the avatar, the score is the row's trailing note.
    QCOMPARE(rows[own_row]->findChild<RowNote*>(QString(), Qt::FindDirectChildrenOnly)->text(),
             QString::number(board.mine->score));
    QCOMPARE(rows[0]->title(), Backend::name_of(*players[0]->backend().me()));

    settle();
    // One pixel, 4 from the left edge at half height, stands for the row's background.
    const auto fill = [](Row* row) { return picture(row).pixelColor(4, row->height() / 2); };
    for (int index = 0; index < rows.size(); ++index) {
        QCOMPARE(fill(rows[index]), index == own_row ? Palette::PRIMARY_SOFT : Palette::SURFACE);
    }
    if (rank != SOLO_PLAYERS) {
        return;
    }
    _save_screenshots(app, page, "light");
    app.set_dark(true);
    page = _open(app, {players[1]->id()});
    // The rows and page from before belong to the light look, so they are fetched anew. Waiting
    // for both areas makes sure that the friends are in the picture too.
    QTRY_VERIFY(_loaded(page));
    QTRY_VERIFY(!_leader_rows(page).isEmpty());
    settle();
    QCOMPARE(fill(_leader_rows(page)[own_row]), Palette::PRIMARY_SOFT);
    _save_screenshots(app, page, "dark");
}

// The top of the page, and its end with the user's own row.
void TestNewMatchPage::_save_screenshots(SignedInApp& app, NewMatchPage* page, const QString& look) {
    app.save_screenshot(SCREENSHOT_DIR, "new_match_" + look + ".png");
    QScrollBar* scroll = page->findChild<QScrollArea*>()->verticalScrollBar();
    // The user's row at rank 37 is the last one and comes into view at the end of the list.
    scroll->setValue(scroll->maximum());
    app.save_screenshot(SCREENSHOT_DIR, "new_match_end_" + look + ".png");
}

// A server of its own with an empty board; then the same page while the server is down.
void TestNewMatchPage::empty_board_and_failed_loads() {
    // A local server, because the test stops it; declared before the app, so it outlives the app.
    ServerFixture server;
    QVERIFY(server.start());
    SignedInApp app(server.config_path());
    NewMatchPage* page = _open(app);
    QTRY_VERIFY(_loaded(page));
    QCOMPARE(page_texts(_leaderboard_area(page)),
             QStringList({"Noch keine Ergebnisse. Sei die oder der Erste!"}));
    app_support::settle_layouts();
    app.save_screenshot(SCREENSHOT_DIR, "new_match_empty_board.png");
    app.shell()->pop();
    // The client needs a live connection before the server stops, so that there is one to lose.
    QVERIFY(app.wait_for_socket());
    server.stop();

    page = _open(app, {"someone"});
    // The error texts are widgets in the areas, so the failed loads end this wait as well.
    QTRY_VERIFY(_loaded(page));
    QCOMPARE(page_texts(_friends_area(page)), QStringList({Backend::UNREACHABLE}));
    QCOMPARE(page_texts(_leaderboard_area(page)), QStringList({Backend::UNREACHABLE}));
    QVERIFY(_start_button(page)->isVisible());
    // Starting needs the server: read-only until the connection is back.
    QTRY_VERIFY(app.backend().connection_down());
    QVERIFY(!_start_button(page)->isEnabled());
    QVERIFY(page_texts(_list(page)).contains("[Allein spielen]"));
}

// Ids that the catalogue does not list play alone.
void TestNewMatchPage::a_game_for_one_has_no_friends_section() {
    SignedInApp app(_server.config_path());
    auto* page = new NewMatchPage;
    page->game_id = "word_guess";
    app.shell()->push(page);
    // _loaded() can't be used, as this page has no friends area.
    QTRY_VERIFY(!_leaderboard_area(page)->findChildren<QWidget*>().isEmpty());
    QVERIFY(!_start_button(page));
    QVERIFY(!_friends_area(page));
    // The first text is empty because an id outside the catalogue has no description. The board is
    // empty although the server is shared, as no test here plays this game.
    QCOMPARE(page_texts(_list(page)),
             QStringList({"", "ZEIT PRO ZUG", "[24 Stunden]", "[3 Tage]", "[7 Tage]", "[Allein spielen]",
                          "BESTENLISTE ALLEIN", "Noch keine Ergebnisse. Sei die oder der Erste!"}));
}

// Neither a solo start nor a solo leaderboard, and a second pick refused.
void TestNewMatchPage::a_game_for_two_takes_one_friend() {
    SignedInApp app(_server.config_path());
    const auto ben = _friend_of(app, "Ben");
    const auto anna = _friend_of(app, "Anna");
    auto* page = new NewMatchPage;
    page->game_id = "connect_four";
    app.shell()->push(page);
    // Waits for the friends alone; without a solo leaderboard _loaded() does not fit this page.
    QTRY_VERIFY(!_friend_rows(page).isEmpty());
    // The whole list is compared, not just its start, so a solo button or a leaderboard would fail
    // here.
    QCOMPARE(page_texts(_list(page)),
             QStringList({"Vier in einer Reihe gewinnt.", "ZEIT PRO ZUG", "[24 Stunden]", "[3 Tage]",
                          "[7 Tage]", "MIT FREUNDEN (BIS ZU 1)", "Anna | @" + username_of(*anna),
                          "Ben | @" + username_of(*ben), "[Freunde auswählen]"}));
    const QList<Row*> rows = _friend_rows(page);
    settle();
    tap(rows[0]);
    QCOMPARE(_start_button(page)->text(), QString("Partie mit 1 Freund starten"));
    // The limit is one for this game, so the second tap is refused and does not replace the first
    // pick.
    tap(rows[1]);
    QCOMPARE(app_support::toast_text(app.shell()), QString("Höchstens 1 Mitspieler."));
    QVERIFY(!rows[1]->isChecked());
}

QTEST_MAIN(TestNewMatchPage)
#include "test_new_match_page.moc"
