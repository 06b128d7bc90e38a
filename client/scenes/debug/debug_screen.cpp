/*
 * Drives a dice match by hand: the buttons start coroutines that call the backend, and each match
 * they get goes to _show(), which stores it, updates the hold boxes and logs its state. Rolling
 * and scoring build their move from that stored match, so one must be loaded or created first. The
 * answer to a move replaces the stored match in turn, until a finished match clears it.
 */
#include "scenes/debug/debug_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "scenes/games/dice/dice_board.h"
#include "services/match_calls.h"
#include "services/services.h"

namespace {

constexpr int INSET = 24;
constexpr int SPACING = 12;
constexpr int BUTTON_MIN_HEIGHT = 64;
constexpr int DICE = 5;
// A rollsLeft of this value marks a turn in which nothing has been rolled yet.
constexpr int ROLLS_PER_TURN = 3;
const QString NO_DIE = QStringLiteral("–");
const QString NO_MATCH = QStringLiteral("Erst eine Partie anlegen oder laden.");

QString dice_list(const QJsonArray& dice) {
    QStringList values;
    for (const QJsonValue& die : dice) {
        values.append(QString::number(die.toInt()));
    }
    return "[" + values.join(", ") + "]";
}

// The log's two tags as rich text, around the line's own text taken literally, its spaces included.
QString rich_line(const QString& line) {
    // Escaping comes first: it leaves square brackets alone, so the tags are still found, and the
    // HTML put in their place is not escaped itself.
    const QString tagged = line.toHtmlEscaped()
                               .replace("[color=red]", "<span style=\"color: red\">")
                               .replace("[/color]", "</span>")
                               .replace("[b]", "<b>")
                               .replace("[/b]", "</b>");
    return "<span style=\"white-space: pre-wrap\">" + tagged + "</span>";
}

}  // namespace

DebugScreen::DebugScreen(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(INSET, INSET, INSET, INSET);
    column->setSpacing(SPACING);
    column->addWidget(_button("Session laden", [this] { _load_session(); }));
    column->addWidget(_button("Partien laden", [this] { _list_matches(); }));
    column->addWidget(_button("Neue Solo-Partie Dice", [this] { _new_match(); }));
    column->addWidget(_hold_boxes());
    column->addWidget(_button("Würfeln (Haken = halten)", [this] { _roll(); }));
    column->addWidget(_button("Beste Kategorie eintragen", [this] { _score_best(); }));
    _log = new QTextEdit;
    _log->setReadOnly(true);
    _log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The stretch gives the log the height that the buttons leave over.
    column->addWidget(_log, 1);
}

QPushButton* DebugScreen::_button(const QString& text, const std::function<void()>& action) {
    auto* button = new QPushButton(text);
    button->setMinimumHeight(BUTTON_MIN_HEIGHT);
    // The screen is the connection's context, so the action, which captures it, is no longer
    // called once the screen is destroyed.
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

QWidget* DebugScreen::_hold_boxes() {
    auto* line = new QWidget;
    auto* boxes = new QHBoxLayout(line);
    boxes->setContentsMargins(0, 0, 0, 0);
    for (int die = 0; die < DICE; ++die) {
        auto* box = new QCheckBox(NO_DIE);
        box->setEnabled(false);
        boxes->addWidget(box);
        // The position in _hold is the index of the die; the dice shown and the flags sent with a
        // roll both rely on it.
        _hold.append(box);
    }
    return line;
}

// Always inserted as rich text: appending guesses the kind from the line, and takes a line without
// tags as plain text, whose escapes would then show. Each line starts plain, not in the format of
// the line before, bold or red.
void DebugScreen::write(const QString& line) {
    QTextCursor end(_log->document());
    end.movePosition(QTextCursor::End);
    // An empty document already has one block, so the first line goes into that; a new block there
    // would leave a blank line at the top.
    if (!_log->document()->isEmpty()) {
        end.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    end.insertHtml(rich_line(line));
    // The view scrolls to its own cursor, so that cursor has to move to the end before the next
    // call.
    _log->setTextCursor(end);
    _log->ensureCursorVisible();
}

void DebugScreen::_write_error(const QString& error) {
    write("[color=red]" + error + "[/color]");
}

QList<bool> DebugScreen::_hold_flags() const {
    QList<bool> flags;
    for (const QCheckBox* box : _hold) {
        // A box can be disabled and still checked, because the checks are cleared only when a new
        // turn starts. Such a box does not count as held.
        flags.append(box->isChecked() && box->isEnabled());
    }
    return flags;
}

bool DebugScreen::_has_match() {
    if (_match.isEmpty()) {
        write(NO_MATCH);
        return false;
    }
    return true;
}

QCoro::Task<> DebugScreen::_load_session() {
    // The screen may be destroyed while the call is awaited. The pointer is null then, so it has
    // to be checked after the wait before any member is used.
    const QPointer<DebugScreen> self(this);
    Backend& backend = Services::backend();
    const bool restored = co_await backend.restore_session();
    if (!self) {
        co_return;
    }
    if (!restored) {
        _write_error("Keine gespeicherte Session – erst über den Startbildschirm anmelden.");
        co_return;
    }
    // Both texts go in through one arg() call, so that a "%2" inside the user name is not taken
    // for a placeholder.
    write(QString("Angemeldet als %1 (%2)").arg(backend.session()->username, backend.session()->user_id));
}

// The first dice match on the user's turn becomes the current one; a failure to get it is not logged.
QCoro::Task<> DebugScreen::_list_matches() {
    const QPointer<DebugScreen> self(this);
    Backend& backend = Services::backend();
    const CallResult listed = co_await backend.call_rpc(MatchCalls::LIST_MATCHES);
    if (!self) {
        co_return;
    }
    if (!listed.ok) {
        _write_error(listed.error);
        co_return;
    }
    // Missing data, or data of another shape, ends as an empty array here and is logged as 0
    // matches.
    const QJsonArray matches = listed.data.value_or(QJsonValue()).toObject().value("matches").toArray();
    write(QString("%1 laufende Partie(n)").arg(matches.size()));
    QString to_load;
    for (const QJsonValue& value : matches) {
        const QJsonObject match = value.toObject();
        const bool my_turn = match.value("isMyTurn").toBool();
        write(QString("  %1 %2%3")
                  .arg(match.value("gameId").toString(), match.value("matchId").toString().left(8),
                       my_turn ? "  ← du bist dran" : ""));
        // Once to_load is set, later matches no longer change it, but the loop runs on so that
        // they are logged too.
        if (to_load.isEmpty() && my_turn && match.value("gameId").toString() == "dice") {
            to_load = match.value("matchId").toString();
        }
    }
    if (to_load.isEmpty()) {
        co_return;
    }
    QJsonObject payload{{MatchCalls::MATCH_ID, to_load}};
    const CallResult loaded = co_await backend.call_rpc(MatchCalls::GET_MATCH, std::move(payload));
    if (self && loaded.ok) {
        _show(loaded.data.value_or(QJsonValue()).toObject());
    }
}

QCoro::Task<> DebugScreen::_new_match() {
    const QPointer<DebugScreen> self(this);
    QJsonObject payload{{MatchCalls::GAME_ID, "dice"}, {MatchCalls::OPPONENTS, QJsonArray()}};
    const CallResult created =
        co_await Services::backend().call_rpc(MatchCalls::CREATE_MATCH, std::move(payload));
    if (!self) {
        co_return;
    }
    if (!created.ok) {
        _write_error(created.error);
        co_return;
    }
    const QJsonObject match = created.data.value_or(QJsonValue()).toObject();
    write("Neue Partie " + match.value("matchId").toString().left(8));
    _show(match);
}

void DebugScreen::_roll() {
    if (!_has_match()) {
        return;
    }
    QJsonArray hold;
    for (const bool held : _hold_flags()) {
        hold.append(held);
    }
    // One flag for each die in the order of the boxes: with the first and third checked, hold is
    // [true, false, true, false, false].
    _submit({{"type", "roll"}, {"hold", hold}});
}

void DebugScreen::_score_best() {
    if (!_has_match()) {
        return;
    }
    const QJsonValue preview = _match.value("view").toObject().value("preview");
    // Without a preview object there are no values to compare, so no move is sent.
    if (!preview.isObject()) {
        write("Erst würfeln.");
        return;
    }
    _submit({{"type", "score"}, {"category", best_category(preview.toObject())}});
}

QString DebugScreen::best_category(const QJsonObject& preview) {
    // Stays empty when the preview holds none of the sheet's categories; keys that are not on the
    // sheet are ignored.
    QString best;
    double best_points = 0;
    // In sheet order, so that the first of equal scores wins.
    for (const QString& key : DiceBoard::UPPER + DiceBoard::LOWER) {
        if (!preview.contains(key)) {
            continue;
        }
        const double points = preview.value(key).toDouble();
        // The test for empty takes the first category found even at 0 points, so a preview of
        // zeros still gives one. After that only a higher value wins: 12, 20, 20 gives the second.
        if (best.isEmpty() || points > best_points) {
            best = key;
            best_points = points;
        }
    }
    return best;
}

// The move is taken by value and copied into the payload, because its type and category are read
// again after the wait, when the caller's temporary is gone.
QCoro::Task<> DebugScreen::_submit(QJsonObject move) {
    const QPointer<DebugScreen> self(this);
    Backend& backend = Services::backend();
    // The id and the move count are those of the match stored last, so the count moves on only
    // when _show() has stored a newer match.
    QJsonObject payload{{MatchCalls::MATCH_ID, _match.value("matchId")},
                        {MatchCalls::EXPECTED_MOVE_COUNT, _match.value("moveCount")},
                        {MatchCalls::MOVE, move}};
    const CallResult submitted = co_await backend.call_rpc(MatchCalls::SUBMIT_MOVE, std::move(payload));
    if (!self) {
        co_return;
    }
    if (!submitted.ok) {
        _write_error(submitted.error);
        co_return;
    }
    const QJsonObject match = submitted.data.value_or(QJsonValue()).toObject();
    if (move.value("type").toString() == "score") {
        const QString category = move.value("category").toString();
        // A category without a display name is logged by its key.
        const QString name = DiceBoard::NAMES.value(category, category);
        // The points are read from the user's sheet in the answer, not from the preview that the
        // category was chosen by.
        const QJsonObject sheet = match.value("view")
                                      .toObject()
                                      .value("state")
                                      .toObject()
                                      .value("sheets")
                                      .toObject()
                                      .value(backend.user_id())
                                      .toObject();
        write(QString("%1: %2 Punkte").arg(name).arg(sheet.value(category).toInt()));
    }
    _show(match);
}

void DebugScreen::_show(const QJsonObject& match) {
    const QString me = Services::backend().user_id();
    const QJsonObject view = match.value("view").toObject();
    const QJsonObject state = view.value("state").toObject();
    const int rolls_left = state.value("rollsLeft").toInt();
    _match = match;
    // Dice can be held only between two rolls of the user's own turn: with 3 left there is nothing
    // to hold yet, with 0 left no roll follows. That leaves 2 and 1.
    _show_dice(state, rolls_left != ROLLS_PER_TURN && rolls_left != 0 && match.value("isMyTurn").toBool());

    if (match.value("status").toString() == "finished") {
        const int score = match.value("result").toObject().value("scores").toObject().value(me).toInt();
        write(QString("[b]Partie beendet: %1 Punkte[/b]").arg(score));
        // Clearing the match makes _has_match() refuse rolls and scores until another one is
        // loaded or created.
        _match = {};
        return;
    }
    // Before the first roll of a turn the round and the total so far are logged instead of dice.
    if (rolls_left == ROLLS_PER_TURN) {
        const int total = view.value("totals").toObject().value(me).toObject().value("total").toInt();
        write(QString("Runde %1 – würfeln! (bisher %2 Punkte)").arg(state.value("round").toInt()).arg(total));
        return;
    }
    write(QString("Würfel: %1 – noch %2 Wurf/Würfe")
              .arg(dice_list(state.value("dice").toArray()))
              .arg(rolls_left));
}

// A new turn starts with every box unchecked; otherwise the checks stay as the user set them.
void DebugScreen::_show_dice(const QJsonObject& state, bool can_hold) {
    const QJsonArray dice = state.value("dice").toArray();
    const bool new_turn = state.value("rollsLeft").toInt() == ROLLS_PER_TURN;
    for (int die = 0; die < _hold.size(); ++die) {
        // Past the end of the array at() gives an undefined value, which toInt() turns into 0. A
        // missing die and a die of 0 thus both show the dash.
        const int value = dice.at(die).toInt();
        _hold[die]->setText(value == 0 ? NO_DIE : QString::number(value));
        _hold[die]->setEnabled(can_hold);
        if (new_turn) {
            _hold[die]->setChecked(false);
        }
    }
}
