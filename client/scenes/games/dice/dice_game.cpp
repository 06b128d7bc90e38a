// The dice page's state and turn flow: loading, taking records, holding, picking, rolling, scoring,
// the roll animation and the page's navigation. Its parts render what it holds.
#include "scenes/games/dice/dice_game.h"

#include <QApplication>
#include <QCoroTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <chrono>

#include "fairness/fairness.h"
#include "scenes/games/dice/dice_players_strip.h"
#include "scenes/games/dice/dice_result_card.h"
#include "scenes/games/dice/dice_sheet.h"
#include "scenes/games/dice/dice_tray.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/games/match_ui.h"
#include "scenes/games/turn_clock.h"
#include "scenes/pages/navigator.h"
#include "scenes/pages/new_match_page.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/games_catalog.h"
#include "ui/ui.h"

namespace {

constexpr int CONTENT_SPACING = 20;

QJsonArray hold_array(const DiceGamePage::Holds& hold) {
    QJsonArray flags;
    for (bool flag : hold) {
        flags.append(flag);
    }
    return flags;
}

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

DiceGamePage::Clock DiceGamePage::clock = steady_seconds;

DiceGamePage::DiceGamePage(QWidget* parent) : Page(parent) {
    // The page itself takes the focus where no control has it, and plays its keys there.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(GamesCatalog::get_game("dice").name);
    setAccessibleDescription(
        "Mit der Tastatur: Leertaste oder R würfelt, 1 bis 5 halten einen Würfel, "
        "die Pfeiltasten wählen eine Zeile und Enter trägt sie ein.");
}

void DiceGamePage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const MatchUI::Header header = MatchUI::header(
        GamesCatalog::get_game("dice").name, [this] { shell()->pop(); }, [this] { _open_history(); },
        [this] { _open_menu(); });
    _back_button = header.back;
    _menu_button = header.menu;
    column->addWidget(header.frame);
    UI::scroll_list(this)->layout()->addWidget(_build_content());
    _watch_the_scroll_area();
    _add_play_keys();
    _clock = new TurnClock(this, match_id);
    column->addWidget(_clock);
    _tray = new DiceTray;
    _tray->hide();
    connect(_tray, &DiceTray::die_tapped, this, &DiceGamePage::_toggle_hold);
    connect(_tray, &DiceTray::roll_tapped, this, [this] { _roll(); });
    connect(_tray, &DiceTray::score_tapped, this, [this] { _score(); });
    column->addWidget(_tray);
    needs_connection(_tray->roll_button());
    needs_connection(_tray->score_button());
    for (DieButton* die : _tray->dice()) {
        needs_connection(die);
    }
}

void DiceGamePage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    if (_tray) {
        _tray->fit_height(height_scale());
        _clock->fit_height(height_scale());
    }
}

// Empty until the first record or failed load.
QWidget* DiceGamePage::_build_content() {
    _content = new QWidget;
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(CONTENT_SPACING);
    _strip = new DicePlayersStrip;
    _result = new DiceResultCard;
    _sheet = new DiceSheet;
    connect(_result, &DiceResultCard::rematch_tapped, this, &DiceGamePage::_rematch);
    connect(_sheet, &DiceSheet::picked, this, &DiceGamePage::_pick);
    for (QWidget* part : std::initializer_list<QWidget*>{_strip, _result, _sheet}) {
        part->hide();
        column->addWidget(part);
    }
    return _content;
}

void DiceGamePage::_watch_the_scroll_area() {
    _area = findChild<QScrollArea*>();
    _list_margins = _area->widget()->layout()->contentsMargins();
    _area->viewport()->installEventFilter(this);
    _area->verticalScrollBar()->installEventFilter(this);
    _sheet->installEventFilter(this);
}

bool DiceGamePage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == _area->verticalScrollBar() && (type == QEvent::Show || type == QEvent::Hide)) {
        _keep_the_width();
    } else if ((watched == _area->viewport() && type == QEvent::Resize) ||
               (watched == _sheet && type == QEvent::Move)) {
        _fit_sheet();
    }
    return Page::eventFilter(watched, event);
}

// Only a running match keeps its sums in view above the tray; an ended one lists its result first.
void DiceGamePage::_fit_sheet() {
    const int top = _sheet->mapTo(_area->widget(), QPoint()).y();
    _sheet->set_room(_tray->isVisibleTo(this) ? _area->viewport()->height() - top - _list_margins.bottom()
                                              : 0);
}

void DiceGamePage::_keep_the_width() {
    QScrollBar* bar = _area->verticalScrollBar();
    const int taken = bar->isVisibleTo(_area) ? qMin(bar->width(), _list_margins.right()) : 0;
    _area->widget()->layout()->setContentsMargins(_list_margins - QMargins(0, 0, taken, 0));
}

void DiceGamePage::on_shown() {
    setFocus();
    if (!_shown_before) {
        _shown_before = true;
        // After the shell has placed the focus.
        QTimer::singleShot(0, this, &DiceGamePage::_leave_the_back_button);
    }
    _load();
}

// The shell gives keyboard users a pushed page's first control, here the back button, on which
// Space or Enter would leave the match at once; the page takes the focus, where they play.
void DiceGamePage::_leave_the_back_button() {
    if (QApplication::focusWidget() == _back_button) {
        setFocus(Qt::OtherFocusReason);
    }
}

void DiceGamePage::on_notification(const ServerNotification& notification) {
    if (MatchCalls::concerns_match(notification, match_id)) {
        _load();
    }
}

void DiceGamePage::toast(const QString& text) {
    shell()->toast(text);
}

DiceBoard DiceGamePage::_board() const {
    return {.match = _match,
            .users = _users,
            .my_id = Services::backend().user_id(),
            .held = _held,
            .selected = _selected,
            .busy = _busy,
            .rolling = _rolling};
}

// A move under way renders its own answer, so loads wait; an answer is dropped when a newer load or
// a move has started since, or when the move is still awaited.
QCoro::Task<> DiceGamePage::_load() {
    if (_busy) {
        co_return;
    }
    const int load = ++_load_id;
    const QPointer<Page> self(this);
    QJsonObject payload{{MatchCalls::MATCH_ID, match_id}};
    const CallResult result =
        co_await Services::backend().call_rpc(MatchCalls::GET_MATCH, std::move(payload));
    if (is_gone(self) || load != _load_id || _busy) {
        co_return;
    }
    if (!result.ok) {
        if (!keep_after_failure(!_match.isEmpty(), result.error)) {
            _show_error(result.error);
        }
        co_return;
    }
    note_loaded();
    co_await _set_match(result.data.value_or(QJsonValue()).toObject());
}

// Holds survive from one roll of the user's turn to the next, and a record with an unchanged move
// count (a reload) keeps holds and selection alike.
QCoro::Task<> DiceGamePage::_set_match(QJsonObject match) {
    const int old_move_count = _match.isEmpty() ? -1 : _match.value("moveCount").toInt(-1);
    _match = match;
    if (!co_await MatchUI::load_players(this, _match, &_users)) {
        co_return;
    }
    if (_match.value("moveCount").toInt(-1) != old_move_count) {
        const DiceBoard board = _board();
        if (board.rolls_left() == 3 || !board.my_turn()) {
            _held.fill(false);
        }
        if (!board.has_preview(_selected)) {
            _selected.clear();
        }
    }
    _show();
}

void DiceGamePage::_toggle_hold(int die) {
    if (die < 0 || die >= int(_held.size()) || !_board().can_hold()) {
        return;
    }
    _held[die] = !_held[die];
    _show_tray();
}

void DiceGamePage::_pick(const QString& key) {
    if (!_board().selectable(key)) {
        return;
    }
    if (key == _selected) {
        _score();
        return;
    }
    _selected = key;
    _show();
}

// Among the selectable rows in sheet order, upper section first, from the focused row or else the
// selection; without either a step forward picks the first row and a step back the last. A focused
// row hands the focus on to the one picked.
void DiceGamePage::_move_selection(int step) {
    const DiceBoard board = _board();
    QStringList selectable;
    for (const QString& key : DiceBoard::UPPER + DiceBoard::LOWER) {
        if (board.selectable(key)) {
            selectable.append(key);
        }
    }
    if (selectable.isEmpty()) {
        return;
    }
    auto* focused_row = qobject_cast<SheetRow*>(QApplication::focusWidget());
    const bool row_focused = focused_row && isAncestorOf(focused_row);
    const qsizetype current = selectable.indexOf(row_focused ? focused_row->key() : _selected);
    qsizetype next = current < 0 ? (step > 0 ? 0 : selectable.size() - 1) : current + step;
    next = qBound<qsizetype>(0, next, selectable.size() - 1);
    if (selectable[next] == _selected) {
        return;
    }
    _selected = selectable[next];
    _show();
    if (row_focused) {
        _focus_place = {.row_key = _selected};
        _restore_focus_place();
    }
}

// A move also counts as a load, so that an answer of a load started before it can never overwrite
// the move's newer record, whenever it arrives.
QCoro::Task<CallResult> DiceGamePage::_submit(QJsonObject move) {
    ++_load_id;
    QJsonObject payload{{MatchCalls::MATCH_ID, match_id},
                        {MatchCalls::EXPECTED_MOVE_COUNT, _match.value("moveCount").toInt()},
                        {MatchCalls::MOVE, move}};
    co_return co_await Services::backend().call_rpc(MatchCalls::SUBMIT_MOVE, std::move(payload));
}

QCoro::Task<> DiceGamePage::_roll() {
    if (!_board().can_roll()) {
        co_return;
    }
    // The server takes no holds on a turn's first roll, whatever the user tapped before.
    const Holds hold = _board().rolled() ? _held : Holds(DiceBoard::DICE, false);
    _busy = true;
    _rolling = true;
    _selected.clear();
    _show();
    _animate_roll(hold);
    const QPointer<Page> self(this);
    const double started = clock();
    // GCC 12 miscompiles brace-initialised temporaries inside a co_await expression.
    // The app's share of the randomness, so that the server alone cannot choose the dice.
    QJsonObject move{{"type", "roll"},
                     {"hold", hold_array(hold)},
                     {"clientSeed", QString::fromStdString(tolvani::fairness::new_client_seed())}};
    const CallResult result = co_await _submit(std::move(move));
    if (is_gone(self)) {
        co_return;
    }
    // Until the clock says the minimum time has passed; a timer owned here rather than by the page,
    // so that the wait ends also when the page goes.
    for (double rest = ROLL_MIN_SECONDS - (clock() - started); rest > 0;
         rest = ROLL_MIN_SECONDS - (clock() - started)) {
        QTimer wait;
        wait.setSingleShot(true);
        wait.setInterval(qRound(rest * 1000));
        wait.start();
        co_await qCoro(wait).waitForTimeout();
        if (is_gone(self)) {
            co_return;
        }
    }
    _rolling = false;
    _busy = false;
    if (!result.ok) {
        toast(result.error);
        _load();
        co_return;
    }
    co_await _set_match(result.data.value_or(QJsonValue()).toObject());
    if (!is_gone(self)) {
        _tray->pop(hold);
    }
}

QCoro::Task<> DiceGamePage::_score() {
    if (!_board().can_score()) {
        co_return;
    }
    const QString category = _selected;
    _busy = true;
    _show();
    const QPointer<Page> self(this);
    QJsonObject move{{"type", "score"}, {"category", category}};
    const CallResult result = co_await _submit(std::move(move));
    if (is_gone(self)) {
        co_return;
    }
    _busy = false;
    if (!result.ok) {
        toast(result.error);
        _load();
        co_return;
    }
    _selected.clear();
    co_await _set_match(result.data.value_or(QJsonValue()).toObject());
}

// The first change comes at once; the dice stand upright again when the roll is over.
QCoro::Task<> DiceGamePage::_animate_roll(Holds hold) {
    const int animation = ++_animation_id;
    const QPointer<Page> self(this);
    while (!is_gone(self) && _rolling && animation == _animation_id) {
        _tray->tumble(hold);
        co_await QCoro::sleepFor(std::chrono::milliseconds(ROLL_FRAME_MS));
    }
    if (is_gone(self) || animation != _animation_id) {
        co_return;
    }
    _tray->stand_upright();
}

void DiceGamePage::_open_menu() {
    UI::popup_menu(_menu_button,
                   {{.text = "Verlauf", .icon = "history", .callback = [this] { _open_history(); }},
                    MatchUI::cancel_menu_item(this, _menu_button, match_id,
                                              [this](const QJsonObject& match) { _set_match(match); })});
}

void DiceGamePage::_open_history() {
    shell()->open_history(match_id, "dice");
}

void DiceGamePage::_rematch() {
    auto* page = new NewMatchPage;
    page->game_id = "dice";
    const QString my_id = Services::backend().user_id();
    for (const QJsonValue& player : _match.value("players").toArray()) {
        if (player.toString() != my_id) {
            page->preselected.append(player.toString());
        }
    }
    shell()->push(page);
}

void DiceGamePage::keyPressEvent(QKeyEvent* event) {
    if (_play_key(event->key())) {
        event->accept();
    } else {
        Page::keyPressEvent(event);
    }
}

// Shortcuts, because a focused button would take the arrows to pass the focus on and the scroll area
// to scroll. Space and Enter stay with a focused control, which they press.
void DiceGamePage::_add_play_keys() {
    for (const int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_R, Qt::Key_Up,
                          Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { _play_key(key); });
    }
}

// False for a key that is not the page's.
bool DiceGamePage::_play_key(int key) {
    if (key >= Qt::Key_1 && key <= Qt::Key_5) {
        _toggle_hold(key - Qt::Key_1);
    } else if (key == Qt::Key_Space || key == Qt::Key_R) {
        _roll();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        _score();
    } else if (key == Qt::Key_Down || key == Qt::Key_Right) {
        _move_selection(1);
    } else if (key == Qt::Key_Up || key == Qt::Key_Left) {
        _move_selection(-1);
    } else {
        return false;
    }
    return true;
}

// Whether the focus is in the page; one in the scrolling content, which the rendering replaces,
// goes to the page meanwhile, so that Qt does not pass it on along its own chain.
bool DiceGamePage::_note_focus_place() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == this) {
        return true;
    }
    if (!focus || !isAncestorOf(focus)) {
        _focus_place = {};
        return false;
    }
    auto* row = qobject_cast<SheetRow*>(focus);
    _focus_place = {.control = row ? nullptr : focus, .row_key = row ? row->key() : QString()};
    if (_content->isAncestorOf(focus)) {
        setFocus(Qt::OtherFocusReason);
    }
    return true;
}

// Where a control cannot take the focus now, the page holds it until the next rendering.
void DiceGamePage::_restore_focus_place() {
    QWidget* place = _focus_place.control;
    if (!_focus_place.row_key.isEmpty()) {
        if (SheetRow* row = _sheet->row(_focus_place.row_key)) {
            place = row;
        }
    }
    if (!place || !place->isVisible() || !place->isEnabled()) {
        place = this;
    }
    if (QApplication::focusWidget() != place) {
        place->setFocus(Qt::OtherFocusReason);
    }
}

void DiceGamePage::_show() {
    if (_match.isEmpty()) {
        return;
    }
    const bool focus_inside = _note_focus_place();
    const DiceBoard board = _board();
    _drop_error();
    _strip->show_board(board);
    _result->show_board(board);
    _sheet->show_board(board);
    _sheet->show();
    _menu_button->setVisible(board.active());
    _tray->show_board(board);
    _fit_sheet();
    if (focus_inside) {
        _restore_focus_place();
    }
    emit rendered();
}

void DiceGamePage::_show_tray() {
    _tray->show_board(_board());
}

// The match record, holds and selection stay; only the panel shows.
void DiceGamePage::_show_error(const QString& text) {
    const bool focus_inside = _note_focus_place();
    _drop_error();
    for (QWidget* part : std::initializer_list<QWidget*>{_strip, _result, _sheet}) {
        part->hide();
    }
    _error = UI::error_state(text, [this] { _load(); });
    _content->layout()->addWidget(_error);
    _tray->hide();
    if (focus_inside) {
        _restore_focus_place();
    }
    emit rendered();
}

// Only hidden at once; it goes at the frame's end.
void DiceGamePage::_drop_error() {
    if (_error) {
        _error->hide();
        _error->deleteLater();
    }
}
