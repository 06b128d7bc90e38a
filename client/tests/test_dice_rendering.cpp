// How the dice page's parts render match records: sheet, strip, sentences, result card and tray,
// their accessible names, and the screenshots of the page. Records are made by hand; the user is
// signed in for real.
#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "dice_records.h"
#include "kit_support.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_players_strip.h"
#include "scenes/games/dice/dice_result_card.h"
#include "scenes/games/dice/dice_sheet.h"
#include "scenes/games/dice/dice_tray.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_cell.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/avatar.h"
#include "ui/row.h"

using dice_records::with;
using Kind = SheetCell::Kind;

namespace {

// Both the width the parts are rendered at and the most the whole page may ask for in the
// screenshots, so the two kinds of test hold to the same limit.
constexpr int PHONE_WIDTH = 720;
const QStringList OTHERS = {"anna", "ben", "cem"};

// The id doubles as username, so a test that expects "Mira" or "Anna" proves that the display name
// was used. Fields not named here keep their defaults.
UserRecord user(const QString& id, const QString& name) {
    return {.id = id, .username = id, .display_name = name};
}

// Asks the accessibility interface instead of QWidget::accessibleName(), which returns only a
// string set on the widget; names that an interface puts together itself are seen this way too.
QString accessible_name(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Each part under root renders the board, as the page has them do.
void show_board(QWidget* root, const DiceBoard& board) {
    // findChild searches the whole subtree, so root may be the bare column from _render or a
    // complete page. The results are used unchecked: root must already contain the four parts.
    root->findChild<DicePlayersStrip*>()->show_board(board);
    root->findChild<DiceResultCard*>()->show_board(board);
    root->findChild<DiceSheet*>()->show_board(board);
    root->findChild<DiceTray*>()->show_board(board);
}

// Handling one layout request can post another for the enclosing widget, so a single pass may
// leave the outer levels with old sizes. The passes repeat to let a size change travel outwards
// through nested layouts.
void lay_out() {
    for (int level = 0; level < 6; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

}  // namespace

// One server, one signed-in user and one match serve the whole run. Most tests go through _render,
// which builds the four parts without a page; the screenshots go through _page_showing, which puts
// a board on a real page. Both take a DiceBoard made by _board.
class TestDiceRendering : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    // Qt Test pairs slots by name: the one ending in _data fills a table first, then its partner
    // runs once per row and reads the columns with QFETCH.
    void sheet_columns_and_strip_data();
    void sheet_columns_and_strip();
    void own_cells_data();
    void own_cells();
    void bonus_and_upper_sum_data();
    void bonus_and_upper_sum();
    void last_turn_sentence_data();
    void last_turn_sentence();
    void tray_texts_data();
    void tray_texts();
    void last_turn_dice_are_dimmed();
    void result_card_data();
    void result_card();
    void accessible_names();
    void screenshots_data();
    void screenshots();

  private:
    // The four parts in a phone-wide column of their own, rendering the board made of these.
    void _render(const QJsonObject& record, const QStringList& held = {}, const QString& selected = {},
                 bool busy = false);
    DiceBoard _board(const QJsonObject& record, const QStringList& held = {}, const QString& selected = {},
                     bool busy = false) const;
    // The page of a real match in the shell, its parts then rendering the board instead, and the
    // header's menu shown as the page shows it.
    DiceGamePage* _page_showing(const DiceBoard& board);
    QString me() const { return _me; }
    QStringList players(int count) const;
    SheetRow* _row(const QString& key) const;
    QList<SheetRow*> _rows() const;
    QStringList _visible_texts(QWidget* within) const;
    QJsonObject _my_turn_rolled(const QStringList& players) const;

    // Members are destroyed in reverse order of declaration, so the parts and the app are gone
    // before the server they depend on. Keep the server first.
    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
    // Known only after sign-in. Some tables write "me" in its place and the test swaps in the real
    // id.
    QString _me;
    QString _match_id;
    // Owns the column and, through Qt's parent link, the four parts. The raw pointers below are
    // valid only until this is reset or _render builds the next column.
    std::unique_ptr<QWidget> _parts;
    DicePlayersStrip* _strip = nullptr;
    DiceResultCard* _result = nullptr;
    DiceSheet* _sheet = nullptr;
    DiceTray* _tray = nullptr;
};

void TestDiceRendering::initTestCase() {
    // A skip raised in initTestCase skips the test functions of the whole class, so a build
    // without the server doesn't report failures.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    // The order matters: the app signs in to the running server through its config path, and the
    // user's id and the match exist only after that.
    QVERIFY(_server.start());
    _app = std::make_unique<SignedInApp>(_server.config_path());
    _me = _app->backend().user_id();
    _match_id = test_users::create_match(_app->backend(), {});
}

// Runs after every data row, also after a failed one, so no row finds widgets left by the one
// before.
void TestDiceRendering::cleanup() {
    _parts.reset();
}

QStringList TestDiceRendering::players(int count) const {
    return (QStringList{_me} + OTHERS).mid(0, count);
}

DiceBoard TestDiceRendering::_board(const QJsonObject& record, const QStringList& held,
                                    const QString& selected, bool busy) const {
    // The users map covers the ids used in the records of this class, so names can be looked up
    // for any match order from one to four players.
    DiceBoard board{.match = record,
                    .users = {{_me, user(_me, "Mira")},
                              {"anna", user("anna", "Anna")},
                              {"ben", user("ben", "Ben")},
                              {"cem", user("cem", "Cem")}},
                    .my_id = _me,
                    .selected = selected,
                    .busy = busy};
    // Held dice are given by position with "x". QStringList::value() returns an empty string past
    // the end, so short lists are fine: {"", "", "x"} holds only the third die, and an empty list
    // holds none.
    for (int i = 0; i < DiceBoard::DICE; ++i) {
        board.held[i] = held.value(i) == "x";
    }
    return board;
}

void TestDiceRendering::_render(const QJsonObject& record, const QStringList& held, const QString& selected,
                                bool busy) {
    // Assigning here deletes the previous column with its parts, which lets a test render twice,
    // as last_turn_dice_are_dimmed does.
    _parts = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(_parts.get());
    _strip = new DicePlayersStrip;
    _result = new DiceResultCard;
    _sheet = new DiceSheet;
    _tray = new DiceTray;
    // Adding a part to the layout makes _parts its parent. That hands over ownership and lets
    // show_board find the part below _parts, so it must come before that call.
    for (QWidget* part : std::initializer_list<QWidget*>{_strip, _result, _sheet, _tray}) {
        column->addWidget(part);
    }
    show_board(_parts.get(), _board(record, held, selected, busy));
    // The size is set and the column shown before lay_out, so that the pending layout requests are
    // worked off at phone width.
    _parts->resize(PHONE_WIDTH, 1280);
    _parts->show();
    lay_out();
}

DiceGamePage* TestDiceRendering::_page_showing(const DiceBoard& board) {
    // value(0) yields null on an empty stack and the cast yields null for another kind of page; in
    // both cases the match is opened. A dice page already in first place is reused.
    auto* page = qobject_cast<DiceGamePage*>(_app->shell()->stack().value(0));
    if (!page) {
        _app->shell()->open_match(_match_id, "dice");
        page = qobject_cast<DiceGamePage*>(_app->shell()->stack().last());
        // Waits up to ten seconds for the page to render the real match, so that this comes before
        // the handmade board goes on instead of drawing over it.
        QSignalSpy rendered(page, &DiceGamePage::rendered);
        rendered.wait(10000);
    }
    show_board(page, board);
    // show_board reaches only the four parts. The menu button sits outside them and is found by
    // its accessible name; its visibility has to follow the board separately.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == "Menü") {
            button->setVisible(board.active());
        }
    }
    lay_out();
    return page;
}

QList<SheetRow*> TestDiceRendering::_rows() const {
    return _sheet->rows();
}

SheetRow* TestDiceRendering::_row(const QString& key) const {
    return _sheet->row(key);
}

// isVisibleTo(window) tells whether a label would show if its window did, so labels hidden by
// themselves or by a parent are left out whatever the window's own state. Empty labels are dropped
// too.
QStringList TestDiceRendering::_visible_texts(QWidget* within) const {
    QStringList texts;
    for (QLabel* label : within->findChildren<QLabel*>()) {
        if (label->isVisibleTo(within->window()) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

// The user's turn after a first roll of 5 5 2 5 3, with a few categories open.
QJsonObject TestDiceRendering::_my_turn_rolled(const QStringList& match_players) const {
    // The 2 is the number of rolls left. The previews match the dice: three fives give 15,
    // threeKind and chance count 5+5+2+5+3 = 20, and fullHouse is 0 because 2 and 3 are no pair.
    // Other categories get no preview, which own_cells relies on for "ones".
    const QJsonObject record = dice_records::active(match_players, _me, true);
    return dice_records::rolled(record, {5, 5, 2, 5, 3}, 2,
                                {{"fives", 15}, {"threeKind", 20}, {"fullHouse", 0}, {"chance", 20}});
}

void TestDiceRendering::sheet_columns_and_strip_data() {
    QTest::addColumn<QStringList>("match_order");
    QTest::addColumn<bool>("heading");
    QTest::addColumn<int>("column_width");
    // Despite its name this is the number of cells in a single row, one per player. It grows as
    // the column width shrinks: 76 for one player, 42 for four.
    QTest::addColumn<int>("rows_of_cells");

    QTest::newRow("solo") << QStringList{"me"} << false << 76 << 1;
    QTest::newRow("two") << QStringList{"me", "anna"} << true << 64 << 2;
    QTest::newRow("three") << QStringList{"anna", "me", "ben"} << true << 50 << 3;
    // The user is neither first nor last here, so a sheet that merely kept or reversed the match
    // order would fail.
    QTest::newRow("four, the user third") << QStringList{"anna", "ben", "me", "cem"} << true << 42 << 4;
}

// The sheet puts the user's column first; the strip keeps the match order.
void TestDiceRendering::sheet_columns_and_strip() {
    QFETCH(QStringList, match_order);
    QFETCH(bool, heading);
    QFETCH(int, column_width);
    QFETCH(int, rows_of_cells);
    // The pattern is anchored to replace only an entry that is exactly "me", not an id that
    // happens to contain those letters.
    match_order.replaceInStrings(QRegularExpression("^me$"), _me);
    // The first player in match order is on turn, and the my-turn flag is derived from the same
    // entry so that the record doesn't contradict itself. In the rows with three and four players
    // it is somebody else's turn.
    _render(dice_records::active(match_order, match_order.first(), match_order.first() == _me));

    QStringList strip;
    for (QWidget* item : _strip->findChildren<QWidget*>("StripItem")) {
        strip << item->findChild<Avatar*>()->user_id();
    }
    QCOMPARE(strip, match_order);

    QWidget* sheet = _sheet->findChild<QWidget*>("ScoreSheet");
    QStringList heading_ids;
    for (Avatar* avatar : sheet->findChildren<Avatar*>()) {
        heading_ids << avatar->user_id();
    }
    // Builds the expected order by moving the user to the front and leaving the others as they
    // were: anna, ben, me, cem becomes me, anna, ben, cem.
    QStringList sheet_order = match_order;
    sheet_order.removeAll(_me);
    sheet_order.prepend(_me);
    // The sheet shows the avatars twice, in the same order both times, so for two players the list
    // is me, anna, me, anna. A solo sheet has no avatars at all.
    QCOMPARE(heading_ids, heading ? sheet_order + sheet_order : QStringList());
    for (const QString& key : DiceBoard::UPPER + DiceBoard::LOWER) {
        SheetRow* row = _row(key);
        QCOMPARE(row->cells().size(), rows_of_cells);
        QCOMPARE(row->column_width(), column_width);
        // The first cell belongs to the user, and nothing is scored or previewed in these records,
        // so it must be empty whoever is on turn.
        QCOMPARE(row->cells().first().kind, Kind::Empty);
    }
}

void TestDiceRendering::own_cells_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("busy");
    // key: own cell kind and text, and whether the row takes taps.
    QTest::addColumn<QStringList>("expected");

    const QString me = _me;
    // with() returns a changed record and leaves the one passed in as it is; the first list is the
    // path to the value. That is why one base record can feed several rows below.
    const QJsonObject before = with(dice_records::active({me, "anna"}, me, true),
                                    {"view", "state", "sheets", me}, QJsonObject{{"sixes", 24}});
    // In the expected lines the two spaces after "empty" enclose the cell's empty text. They have
    // to stay, since the lines are compared exactly.
    QTest::newRow("before the first roll")
        << before << QString() << false
        << QStringList{"sixes filled 24 -", "fives empty  -", "chance empty  -", "fullHouse empty  -"};
    const QJsonObject after =
        with(_my_turn_rolled({me, "anna"}), {"view", "state", "sheets", me}, QJsonObject{{"sixes", 24}});
    // A preview of 0 still takes taps, because a player may have to enter a zero. "ones" has no
    // preview in the record and offers nothing.
    QTest::newRow("after a roll") << after << QString() << false
                                  << QStringList{"sixes filled 24 -", "fives preview 15 tap",
                                                 "fullHouse preview 0 tap", "ones empty  -"};
    QTest::newRow("a row selected") << after << "chance" << false
                                    << QStringList{"chance selected 20 tap", "fives preview 15 tap"};
    // While a move is under way previews and selection disappear and no row takes taps, though the
    // record still holds the previews. Scores already entered stay.
    QTest::newRow("while the move is under way")
        << after << "chance" << true << QStringList{"chance empty  -", "fives empty  -", "sixes filled 24 -"};
    // Only the my-turn flag differs from the record above. The previews are still in it, so this
    // proves that the sheet checks whose turn it is before offering them.
    QTest::newRow("another's turn") << with(after, {"isMyTurn"}, false) << QString() << false
                                    << QStringList{"fives empty  -", "sixes filled 24 -"};
}

void TestDiceRendering::own_cells() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, selected);
    QFETCH(bool, busy);
    QFETCH(QStringList, expected);
    _render(record, {}, selected, busy);

    // A kind not listed, such as Muted, turns into an empty string and so fails the comparison
    // instead of passing unnoticed.
    static const QHash<Kind, QString> kinds = {{Kind::Filled, "filled"},
                                               {Kind::Preview, "preview"},
                                               {Kind::Selected, "selected"},
                                               {Kind::Empty, "empty"}};
    for (const QString& line : expected) {
        const QString key = line.section(' ', 0, 0);
        SheetRow* row = _row(key);
        QVERIFY2(row, qPrintable(key));
        // The user's column comes first, so the first cell is the user's own in any match.
        const SheetCell own = row->cells().first();
        const QString shown =
            QString("%1 %2 %3 %4").arg(key, kinds.value(own.kind), own.text, row->isEnabled() ? "tap" : "-");
        QCOMPARE(shown, line);
        // The row's own flag must agree with the look of its cell; for a busy board this means
        // that "chance" no longer counts as selected.
        QCOMPARE(row->selected(), own.kind == Kind::Selected);
    }
    // The rows with a selection all choose "chance", previewed at 20. During a move the button
    // keeps its text but is disabled, unlike the sheet, which drops the selection.
    if (!selected.isEmpty()) {
        QCOMPARE(_tray->score_button()->text(), "20 eintragen");
        QCOMPARE(_tray->score_button()->isEnabled(), !busy);
    }
}

void TestDiceRendering::bonus_and_upper_sum_data() {
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("bonus");
    QTest::addColumn<QString>("bonus_text");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("upper_sum");

    // Below 63 the bonus cell shows progress in muted style, and the upper sum is the bare 48.
    // Once earned, the cell shows the bonus itself and the upper sum includes it: 70 + 35 = 105.
    QTest::newRow("on the way") << 48 << 0 << "48/63" << true << "48";
    QTest::newRow("earned") << 70 << 35 << "35" << false << "105";
}

void TestDiceRendering::bonus_and_upper_sum() {
    QFETCH(int, upper);
    QFETCH(int, bonus);
    QFETCH(QString, bonus_text);
    QFETCH(bool, muted);
    QFETCH(QString, upper_sum);
    // The last argument is the lower sum, which must appear unchanged in the "Unten" row whatever
    // the bonus does.
    _render(dice_records::totals(dice_records::active({_me, "anna"}, _me, true), _me, upper, bonus, 40));

    const SheetCell cell = _sheet->findChild<SheetRow*>("BonusRow")->cells().first();
    QCOMPARE(cell.text, bonus_text);
    QCOMPARE(cell.kind == Kind::Muted, muted);
    QCOMPARE(_sheet->findChild<SheetRow*>("Oben")->cells().first().text, upper_sum);
    QCOMPARE(_sheet->findChild<SheetRow*>("Unten")->cells().first().text, "40");
}

void TestDiceRendering::last_turn_sentence_data() {
    QTest::addColumn<QJsonValue>("last_turn");
    QTest::addColumn<QString>("sentence");

    // The sentence depends on person and number: "hat" with a name but "Du hast" for the user,
    // "Punkt" for exactly 1 and "Punkte" for 9.
    QTest::newRow("another player, 1 point")
        << QJsonValue(
               QJsonObject{{"player", "anna"}, {"category", "ones"}, {"points", 1}, {"rolls", QJsonArray()}})
        << "Anna hat 1 Punkt als Einser eingetragen.";
    QTest::newRow("the user, 9 points")
        << QJsonValue(
               QJsonObject{{"player", "me"}, {"category", "threes"}, {"points", 9}, {"rolls", QJsonArray()}})
        << "Du hast 9 Punkte als Dreier eingetragen.";
    // A null category means that nothing has been entered yet, so there is no sentence although
    // the record names a player and points.
    QTest::newRow("a turn still running")
        << QJsonValue(QJsonObject{{"player", "anna"}, {"category", QJsonValue::Null}, {"points", 0}})
        << QString();
    QTest::newRow("no last turn") << QJsonValue(QJsonValue::Null) << QString();
}

void TestDiceRendering::last_turn_sentence() {
    QFETCH(QJsonValue, last_turn);
    QFETCH(QString, sentence);
    QJsonObject turn = last_turn.toObject();
    if (turn.value("player") == "me") {
        turn["player"] = _me;
    }
    // toObject() turns a JSON null into an empty object. Passing the original value on when it
    // isn't an object keeps "no last turn" a real null in the record.
    _render(with(dice_records::active({_me, "anna"}, _me, true), {"view", "lastTurn"},
                 last_turn.isObject() ? QJsonValue(turn) : last_turn));
    // The strip has other labels too, such as names. The shared ending picks out the sentences, so
    // the comparison also fails if one shows where none should.
    const QStringList sentences = _visible_texts(_strip).filter("eingetragen.");
    QCOMPARE(sentences, sentence.isEmpty() ? QStringList() : QStringList{sentence});
}

void TestDiceRendering::tray_texts_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("selected");
    // Roll and score buttons ("-" when hidden), status line ("-" when hidden), info line.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("dice_tappable");

    const QString me = _me;
    const QJsonObject start = dice_records::active({me, "anna"}, me, true);
    const QJsonObject rolled = _my_turn_rolled({me, "anna"});
    // With no rolls left the roll button disappears and the dice stop taking taps, while entering
    // a score remains possible.
    const QJsonObject last_roll = with(rolled, {"view", "state", "rollsLeft"}, 0);
    // The count includes the round being played: round 1 gives "Noch 13 Runden", and round 13 is
    // announced as the last.
    QTest::newRow("round 1, before the roll")
        << start << ""
        << "" << QStringList{"Würfeln", "-", "-", "Noch 13 Runden"} << false;
    QTest::newRow("round 13, before the roll")
        << with(start, {"view", "state", "round"}, 13) << ""
        << "" << QStringList{"Würfeln", "-", "-", "Letzte Runde"} << false;
    QTest::newRow("rolled, nothing held")
        << rolled << ""
        << "" << QStringList{"Würfeln (2)", "Eintragen", "-", "Würfel antippen, um sie zu halten"} << true;
    QTest::newRow("rolled, dice held")
        << rolled << "xx"
        << "" << QStringList{"Würfeln (2)", "Eintragen", "-", "Zeile im Block antippen, um einzutragen"}
        << true;
    // The button names the points of the selected row, here the previewed 0 of fullHouse, and the
    // info line moves on to the second tap that enters them.
    QTest::newRow("rolled, a row selected")
        << rolled << ""
        << "fullHouse"
        << QStringList{"Würfeln (2)", "0 eintragen", "-", "Zeile nochmal antippen zum Eintragen"} << true;
    QTest::newRow("after the last roll")
        << last_roll << "x"
        << "" << QStringList{"-", "Eintragen", "-", "Zeile im Block antippen, um einzutragen"} << false;
    // The same status line has two wordings: the player is on turn before the first roll and is
    // rolling once dice are on the table.
    QTest::newRow("another's turn, before the roll")
        << dice_records::active({me, "anna"}, "anna", false) << ""
        << "" << QStringList{"-", "-", "Anna ist dran", "Noch 13 Runden"} << false;
    QTest::newRow("another's turn, rolled")
        << with(with(rolled, {"currentPlayer"}, "anna"), {"isMyTurn"}, false) << ""
        << "" << QStringList{"-", "-", "Anna würfelt …", "Noch 13 Runden"} << false;
}

void TestDiceRendering::tray_texts() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, held);
    QFETCH(QString, selected);
    QFETCH(QStringList, texts);
    QFETCH(bool, dice_tappable);
    // Splitting on an empty separator yields single characters plus empty parts at the ends, which
    // are skipped: "xx" becomes two entries and "" none. Held dice therefore count from the first
    // one, as the check i < held.size() assumes.
    _render(record, held.split("", Qt::SkipEmptyParts), selected);

    // Visibility is judged relative to the column. A hidden button still has a text, so without
    // this step the text alone would look like a shown button.
    auto shown = [this](QWidget* widget, const QString& text) {
        return widget->isVisibleTo(_parts.get()) ? text : QString("-");
    };
    QCOMPARE(
        (QStringList{shown(_tray->roll_button(), _tray->roll_button()->text()),
                     shown(_tray->score_button(), _tray->score_button()->text()),
                     shown(_tray->status_line(), _tray->status_line()->text()), _tray->info_line()->text()}),
        texts);
    for (int i = 0; i < DiceBoard::DICE; ++i) {
        QCOMPARE(_tray->dice()[i]->isEnabled(), dice_tappable);
        // Held dice keep their look after the last roll, when they can no longer be tapped.
        QCOMPARE(_tray->dice()[i]->held(), i < held.size());
    }
    // The button without a count starts the turn and has no variant; with a count such as "Würfeln
    // (2)" it steps back to the secondary style. Hidden buttons are not checked.
    if (texts[0] != "-") {
        QCOMPARE(_tray->roll_button()->property("variant").toString(),
                 texts[0] == "Würfeln" ? "" : "SecondaryButton");
    }
}

// Before the turn's first roll the previous turn's final dice show, dimmed.
void TestDiceRendering::last_turn_dice_are_dimmed() {
    // Two rolls with different dice, so that only a tray reading the last one shows 6 6 3 4 5.
    const QJsonObject turn{{"player", "anna"},
                           {"category", "chance"},
                           {"points", 22},
                           {"rolls", QJsonArray{QJsonObject{{"dice", QJsonArray{1, 2, 3, 4, 5}}},
                                                QJsonObject{{"dice", QJsonArray{6, 6, 3, 4, 5}}}}}};
    const QJsonObject start =
        with(dice_records::active({_me, "anna"}, _me, true), {"view", "lastTurn"}, turn);
    // The state's own dice are set to twos on purpose: a tray that took them before the first roll
    // would show the wrong faces.
    _render(with(start, {"view", "state", "dice"}, QJsonArray{2, 2, 2, 2, 2}));
    QList<int> faces;
    for (DieButton* die : _tray->dice()) {
        faces << die->face();
        QVERIFY(die->dimmed());
    }
    QCOMPARE(faces, (QList<int>{6, 6, 3, 4, 5}));

    // The previous turn is still in this record, yet the new dice must now win and appear
    // undimmed.
    _render(dice_records::rolled(start, {1, 1, 1, 2, 2}, 2, {{"ones", 3}}));
    faces.clear();
    for (DieButton* die : _tray->dice()) {
        faces << die->face();
        QVERIFY(!die->dimmed());
    }
    QCOMPARE(faces, (QList<int>{1, 1, 1, 2, 2}));
}

void TestDiceRendering::result_card_data() {
    QTest::addColumn<QStringList>("match_order");
    QTest::addColumn<QList<int>>("scores");
    // The title, each ranked row as "title | subtitle", and the button.
    QTest::addColumn<QStringList>("shown");

    // A match alone has no places: the title is the score itself, no ranked rows follow, and the
    // button reads differently from the rematch offered to several players.
    QTest::newRow("solo") << QStringList{"me"} << QList<int>{187}
                          << QStringList{"187 Punkte", "[Nochmal spielen]"};
    // Two players with 95 points share place 2 and the next one is 4th, not 3rd. Within the tie
    // the match order decides who is listed first.
    QTest::newRow("ties share a place")
        << QStringList{"anna", "me", "ben", "cem"} << QList<int>{120, 95, 95, 80}
        << QStringList{"Platz 2 von 4",      "1. Anna | 120 Punkte", "2. Mira (du) | 95 Punkte",
                       "2. Ben | 95 Punkte", "4. Cem | 80 Punkte",   "[Revanche]"};
    QTest::newRow("tied best both win")
        << QStringList{"me", "anna"} << QList<int>{101, 101}
        << QStringList{"Gewonnen!", "1. Mira (du) | 101 Punkte", "1. Anna | 101 Punkte", "[Revanche]"};
    QTest::newRow("one point is still Punkte")
        << QStringList{"anna", "me"} << QList<int>{1, 0}
        << QStringList{"Platz 2 von 2", "1. Anna | 1 Punkte", "2. Mira (du) | 0 Punkte", "[Revanche]"};
}

void TestDiceRendering::result_card() {
    QFETCH(QStringList, match_order);
    QFETCH(QList<int>, scores);
    QFETCH(QStringList, shown);
    match_order.replaceInStrings(QRegularExpression("^me$"), _me);
    QJsonObject by_player;
    // Scores belong to players by position, so both lists in a row must have the same length and
    // order.
    for (int i = 0; i < match_order.size(); ++i) {
        by_player[match_order[i]] = scores[i];
    }
    _render(dice_records::finished(dice_records::active(match_order, _me, true), by_player));

    QWidget* card = _result->findChild<QWidget*>("ResultCard");
    // The first label found in the card is expected to be its title; the ranked rows and the
    // button are then appended in the order in which the table lists them.
    QStringList texts{card->findChild<QLabel*>()->text()};
    for (Row* row : card->findChildren<Row*>()) {
        texts << row->title() + " | " + row->subtitle();
    }
    texts << "[" + card->findChild<QPushButton*>("RematchButton")->text() + "]";
    QCOMPARE(texts, shown);
    // The finished match drops the tray and the strip, while the score sheet stays available below
    // the result.
    QVERIFY(!_tray->isVisibleTo(_parts.get()));
    QVERIFY(!_strip->isVisibleTo(_parts.get()));
    QVERIFY(_sheet->findChild<QWidget*>("ScoreSheet"));
}

// What a screen reader reads: dice with face and hold, cells with what the row holds.
void TestDiceRendering::accessible_names() {
    QJsonObject record =
        with(_my_turn_rolled({_me, "anna"}), {"view", "state", "sheets", _me}, QJsonObject{{"sixes", 24}});
    record = with(record, {"view", "state", "sheets", "anna"}, QJsonObject{{"chance", 17}});
    // The preview for fullHouse is set to 25 although the dice make none. The name must repeat
    // what the record says, not work out points from the dice.
    _render(with(record, {"view", "preview", "fullHouse"}, 25), {"", "", "x"}, "chance");

    QStringList dice;
    for (DieButton* die : _tray->dice()) {
        dice << accessible_name(die);
    }
    QCOMPARE(dice, (QStringList{"Würfel 1: fünf", "Würfel 2: fünf", "Würfel 3: zwei, gehalten",
                                "Würfel 4: fünf", "Würfel 5: drei"}));
    QCOMPARE(accessible_name(_row("fullHouse")), "Full House: 25 möglich");
    QCOMPARE(accessible_name(_row("chance")), "Chance: 20 möglich, ausgewählt");
    QCOMPARE(accessible_name(_row("sixes")), "Sechser: 24 eingetragen");
    QCOMPARE(accessible_name(_row("ones")), "Einser: offen");
    // A row's name covers only the user's own cell; the other player's score is read from the
    // description.
    QCOMPARE(QAccessible::queryAccessibleInterface(_row("chance"))->text(QAccessible::Description),
             "Anna, Chance: 17");
    QCOMPARE(QAccessible::queryAccessibleInterface(_sheet->findChild<SheetRow*>("BonusRow"))
                 ->text(QAccessible::Description),
             "Du: 0/63; Anna: 0/63");
    // The visible "(2)" is spelled out as rolls left, and the score button adds the category,
    // which its visible text leaves out.
    QCOMPARE(accessible_name(_tray->roll_button()), "Würfeln, noch 2 Würfe");
    QCOMPARE(accessible_name(_tray->score_button()), "20 eintragen als Chance");
}

void TestDiceRendering::screenshots_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestDiceRendering::screenshots() {
    QFETCH(bool, dark);
    if (dark) {
        _app->set_dark(true);
    }
    const QString suffix = dark ? "_dark.png" : "_light.png";
    QDir().mkpath(SCREENSHOT_DIR);
    // The lambda below captures this by reference, so it saves whichever page was assigned last.
    // Assign the page before every save.
    DiceGamePage* page = nullptr;
    // Each state also fits the phone-wide window; a wider page would make it scroll sideways.
    auto save = [&](const QString& name) {
        // A failed check returns from the lambda only, so the test is marked as failed but the
        // remaining states are still drawn.
        QVERIFY2(page->minimumSizeHint().width() <= PHONE_WIDTH, qPrintable(name));
        QVERIFY(page->grab().save(QDir(SCREENSHOT_DIR).filePath(name + suffix)));
    };
    const QStringList two = {_me, "anna"};
    // Totals are written into the record by hand and not summed from the sheet, so they are chosen
    // to fit: fours 12 above, fullHouse 25 below. The user's 18 and 21 further down match sixes
    // and chance.
    QJsonObject start = dice_records::totals(dice_records::active(two, _me, true), "anna", 12, 0, 25);
    start = with(start, {"view", "state", "sheets", "anna"}, QJsonObject{{"fours", 12}, {"fullHouse", 25}});
    start = with(start, {"view", "state", "round"}, 3);
    start = with(start, {"view", "lastTurn"},
                 QJsonObject{{"player", "anna"},
                             {"category", "fullHouse"},
                             {"points", 25},
                             {"rolls", QJsonArray{QJsonObject{{"dice", QJsonArray{3, 3, 6, 6, 6}}}}}});
    start = with(start, {"view", "state", "sheets", _me}, QJsonObject{{"sixes", 18}, {"chance", 21}});
    start = dice_records::totals(start, _me, 18, 0, 21);
    page = _page_showing(_board(start));
    save("dice_before_roll");

    // Previews are given for the open categories only: sixes and chance are missing because the
    // user's sheet already has them. The 1 is the number of rolls left.
    QJsonObject rolled = dice_records::rolled(start, {5, 5, 2, 5, 3}, 1,
                                              {{"ones", 0},
                                               {"twos", 2},
                                               {"threes", 3},
                                               {"fours", 0},
                                               {"fives", 15},
                                               {"threeKind", 20},
                                               {"fourKind", 0},
                                               {"fullHouse", 0},
                                               {"smallStraight", 0},
                                               {"largeStraight", 0},
                                               {"fiveKind", 0}});
    page = _page_showing(_board(rolled, {"x", "x"}, "fives"));
    save("dice_rolled_held_selected");

    // For another player's turn the previews are removed as well, in addition to the changed
    // player and flag.
    QJsonObject others = with(with(rolled, {"currentPlayer"}, "anna"), {"isMyTurn"}, false);
    page = _page_showing(_board(with(others, {"view", "preview"}, QJsonValue::Null)));
    save("dice_other_turn");

    const QStringList four = {"anna", _me, "ben", "cem"};
    QJsonObject finished = dice_records::active(four, _me, true);
    for (const QString& player : four) {
        QJsonObject sheet;
        // Fills both halves of the sheet completely. Except for fiveKind the values are made from
        // text lengths just to vary the picture, for example 4 + 4 = 8 for "ones" of "anna"; the
        // totals below are set apart from them.
        for (const QString& key : DiceBoard::UPPER + DiceBoard::LOWER) {
            sheet[key] = key == "fiveKind" ? (player == "ben" ? 50 : 0) : int(key.size() + player.size());
        }
        finished = with(finished, {"view", "state", "sheets", player}, sheet);
        finished =
            dice_records::totals(finished, player, 40 + int(player.size()), player == "anna" ? 35 : 0, 120);
    }
    // The two scores of 187 put a shared place into the picture of the result card.
    page = _page_showing(
        _board(dice_records::finished(finished, {{"anna", 230}, {_me, 187}, {"ben", 187}, {"cem", 151}})));
    save("dice_finished_four");

    QJsonObject cancelled = with(start, {"status"}, "cancelled");
    cancelled = with(cancelled, {"cancel"}, QJsonObject{{"by", "anna"}, {"reason", "abandoned"}});
    page = _page_showing(_board(cancelled));
    // Checks the sentence about who ended the match before the picture is taken, since a
    // screenshot alone proves nothing about its text.
    QVERIFY(_visible_texts(page->findChild<DiceResultCard*>()).contains("Anna hat die Partie abgebrochen."));
    save("dice_cancelled");
    // The app is shared by the whole class, so the dark theme is switched off again for whatever
    // runs next.
    if (dark) {
        _app->set_dark(false);
    }
}

QTEST_MAIN(TestDiceRendering)
#include "test_dice_rendering.moc"
