#include "scenes/games/connect_four/connect_four_page.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "scenes/games/connect_four/board_column.h"
#include "scenes/games/connect_four/connect_four_board.h"
#include "scenes/games/connect_four/disc_colours.h"
#include "scenes/games/match_ui.h"
#include "scenes/pages/navigator.h"
#include "scenes/pages/new_match_page.h"
#include "services/backend.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/games_catalog.h"
#include "ui/palette.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int CONTENT_SPACING = 20;
constexpr int STRIP_AVATAR = 64;
constexpr int STRIP_SPACING = 28;
constexpr int STRIP_NAME_GAP = 12;

QLabel* centred_label(const QString& style) {
    auto* label = new QLabel;
    UI::set_variant(label, style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ConnectFourPage::ConnectFourPage(QWidget* parent) : Page(parent) {
    // The page itself takes the focus where no control has it, and plays its keys there.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(GamesCatalog::get_game("connect_four").name);
    setAccessibleDescription(
        "Mit der Tastatur: die Pfeiltasten wählen eine Spalte, Enter oder Leertaste wirft den Stein ein, "
        "1 bis 7 werfen direkt in diese Spalte.");
}

void ConnectFourPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const MatchUI::Header header = MatchUI::header(
        GamesCatalog::get_game("connect_four").name, [this] { shell()->pop(); }, [this] { _open_history(); },
        [this] { _open_menu(); });
    _back_button = header.back;
    _menu_button = header.menu;
    column->addWidget(header.frame);
    QWidget* list = UI::scroll_list(this);

    _game = new QWidget;
    auto* game = new QVBoxLayout(_game);
    game->setContentsMargins(0, 0, 0, 0);
    game->setSpacing(CONTENT_SPACING);
    _strip = new QWidget;
    new QHBoxLayout(_strip);
    _strip->layout()->setContentsMargins(0, 0, 0, 0);
    _strip->layout()->setSpacing(STRIP_SPACING);
    _status = centred_label("HeadingLabel");
    _last_drop = centred_label("MutedLabel");
    _board = new ConnectFourBoard;
    connect(_board, &ConnectFourBoard::column_chosen, this, [this](int chosen) { _drop(chosen); });
    needs_connection(_board);
    _read_button = UI::text_button(
        "Brett vorlesen", [this] { Accessibility::announce(_announcer, _board_reading()); }, "FlatButton");
    _read_button->setFocusPolicy(Qt::TabFocus);
    _rematch_button = new TintedButton("rematch", "Revanche");
    _rematch_button->setObjectName("RematchButton");
    connect(_rematch_button, &QPushButton::clicked, this, [this] { _rematch(); });
    game->addWidget(_strip);
    game->addWidget(_status);
    game->addWidget(_last_drop);
    game->addWidget(_board, 0, Qt::AlignHCenter);
    game->addWidget(_read_button, 0, Qt::AlignHCenter);
    game->addWidget(_rematch_button, 0, Qt::AlignHCenter);
    list->layout()->addWidget(_game);
    _game->hide();
    _announcer = Accessibility::announcer(this);
    _add_play_keys();
}

void ConnectFourPage::on_shown() {
    if (!_shown_before) {
        _shown_before = true;
        setFocus();
        // After the shell has placed the focus.
        QTimer::singleShot(0, this, &ConnectFourPage::_leave_the_back_button);
    }
    _load();
}

// The shell gives keyboard users a pushed page's first control, the back button, on which Space or
// Enter would leave the match at once; the page takes the focus, where they play.
void ConnectFourPage::_leave_the_back_button() {
    if (QApplication::focusWidget() == _back_button) {
        setFocus(Qt::OtherFocusReason);
    }
}

void ConnectFourPage::on_notification(const ServerNotification& notification) {
    if (MatchCalls::concerns_match(notification, match_id)) {
        _load();
    }
}

void ConnectFourPage::toast(const QString& text) {
    shell()->toast(text);
}

// A drop under way renders its own answer, so a load asked for meanwhile comes after it: the other
// player may answer before the disc has landed. An answer is dropped when a newer load or a drop has
// started since, or when the drop is still awaited.
QCoro::Task<> ConnectFourPage::_load() {
    if (_busy) {
        _load_after_drop = true;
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

QCoro::Task<> ConnectFourPage::_set_match(QJsonObject match) {
    const int old_move_count = _match.isEmpty() ? -1 : _match.value("moveCount").toInt(-1);
    _match = match;
    if (!co_await MatchUI::load_players(this, _match, &_users)) {
        co_return;
    }
    _show();
    _announce_change(old_move_count);
}

// A drop also counts as a load, so that an answer of a load started before it can never overwrite
// the drop's newer record.
QCoro::Task<CallResult> ConnectFourPage::_submit(int column) {
    ++_load_id;
    QJsonObject move{{"type", "drop"}, {"column", column}};
    QJsonObject payload{{MatchCalls::MATCH_ID, match_id},
                        {MatchCalls::EXPECTED_MOVE_COUNT, _match.value("moveCount").toInt()},
                        {MatchCalls::MOVE, move}};
    co_return co_await Services::backend().call_rpc(MatchCalls::SUBMIT_MOVE, std::move(payload));
}

// The disc falls while the server answers, and lands before the answer shows.
QCoro::Task<> ConnectFourPage::_drop(int column) {
    if (!_can_drop(column)) {
        co_return;
    }
    _busy = true;
    _board->select_column(column);
    _board->start_drop(column, DiscColours::of(_players(), _users).value(_my_id()));
    _show();
    const QPointer<Page> self(this);
    QElapsedTimer falling;
    falling.start();
    const CallResult result = co_await _submit(column);
    if (is_gone(self)) {
        co_return;
    }
    const qint64 rest = ConnectFourBoard::DROP_MS - falling.elapsed();
    if (rest > 0) {
        // Owned here rather than by the page, so that the wait ends also when the page goes.
        QTimer wait;
        wait.setSingleShot(true);
        wait.setInterval(int(rest));
        wait.start();
        co_await qCoro(wait).waitForTimeout();
        if (is_gone(self)) {
            co_return;
        }
    }
    _busy = false;
    const bool load_asked_for = std::exchange(_load_after_drop, false);
    if (!result.ok) {
        _board->stop_drop();
        toast(result.error);
        _show();
        _load();
        co_return;
    }
    co_await _set_match(result.data.value_or(QJsonValue()).toObject());
    if (load_asked_for && !is_gone(self)) {
        _load();
    }
}

// Shortcuts, because a focused button would take the arrows to pass the focus on and the scroll area
// to scroll. Space and Enter stay with a focused control, which they press.
void ConnectFourPage::_add_play_keys() {
    auto add = [this](int key, std::function<void()> act) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(act));
    };
    add(Qt::Key_Left, [this] { _board->select_column(_board->selected_column() - 1); });
    add(Qt::Key_Right, [this] { _board->select_column(_board->selected_column() + 1); });
    for (int column = 0; column < ConnectFourBoard::COLUMNS; ++column) {
        add(Qt::Key_1 + column, [this, column] { _drop(column); });
    }
}

void ConnectFourPage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        _drop(_board->selected_column());
        return;
    }
    Page::keyPressEvent(event);
}

void ConnectFourPage::_open_menu() {
    QList<PopupItem> items{{.text = "Verlauf", .icon = "history", .callback = [this] { _open_history(); }}};
    if (_match.value("status").toString() == "active") {
        items.append(MatchUI::cancel_menu_item(this, _menu_button, match_id,
                                               [this](const QJsonObject& match) { _set_match(match); }));
    }
    UI::popup_menu(_menu_button, items);
}

void ConnectFourPage::_open_history() {
    shell()->open_history(match_id, "connect_four");
}

// Whoever asks for the rematch creates it and so begins: after a match the other player opened,
// that is the other player.
void ConnectFourPage::_rematch() {
    auto* page = new NewMatchPage;
    page->game_id = "connect_four";
    for (const QJsonValue& player : _match.value("players").toArray()) {
        if (player.toString() != _my_id()) {
            page->preselected.append(player.toString());
        }
    }
    shell()->push(page);
}

void ConnectFourPage::_show() {
    if (_match.isEmpty()) {
        return;
    }
    if (_error) {
        _error->hide();
        _error->deleteLater();
    }
    const QString status = _match.value("status").toString();
    _show_strip();
    _status->setText(_status_text());
    _last_drop->setText(_last_drop_sentence());
    _last_drop->setVisible(!_last_drop->text().isEmpty());
    if (!_busy) {
        _board->set_view(_view(), DiscColours::of(_players(), _users));
    }
    const bool playable = status == "active" && _match.value("isMyTurn").toBool() && !_busy;
    if (!playable) {
        _park_focus();
    }
    _board->set_playable(playable);
    if (playable && _focus_parked && QApplication::focusWidget() == this) {
        _focus_parked = false;
        if (BoardColumn* column = _board->column_control(_board->selected_column()); column->isEnabled()) {
            column->setFocus(Qt::OtherFocusReason);
        }
    }
    _rematch_button->setVisible(status == "finished");
    _menu_button->setVisible(status == "active");
    _game->show();
}

// Qt would pass the focus of a column it disables on along its own chain, to some other control.
void ConnectFourPage::_park_focus() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && _board->isAncestorOf(focus)) {
        _focus_parked = true;
        setFocus(Qt::OtherFocusReason);
    }
}

// The match record stays; only the panel shows, with another try.
void ConnectFourPage::_show_error(const QString& text) {
    _park_focus();
    _game->hide();
    if (_error) {
        _error->deleteLater();
    }
    _error = UI::error_state(text, [this] { _load(); });
    _game->parentWidget()->layout()->addWidget(_error);
    _error->show();
}

// In match order, the player on turn in the primary colour.
void ConnectFourPage::_show_strip() {
    UI::clear(_strip);
    auto* items = static_cast<QHBoxLayout*>(_strip->layout());
    items->addStretch(1);
    const QString current = _match.value("currentPlayer").toString();
    const QHash<QString, QColor> colours = DiscColours::of(_players(), _users);
    for (const QString& id : _players()) {
        auto* item = new QWidget;
        item->setObjectName("StripItem");
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(STRIP_NAME_GAP);
        line->addWidget(Avatar::create(_users.value(id, UserRecord{.id = id}), STRIP_AVATAR));
        const QString name = id == _my_id() ? _name(id) + " (du)" : _name(id);
        // The player's disc before the name, since two avatars may share a colour that two discs may not.
        // Rich text rather than a style sheet of its own, which would cost a style per label.
        const QString disc =
            QString("<span style=\"color: %1\">\u25CF</span> ").arg(colours.value(id).name());
        const QString shown = id == current ? QString("<span style=\"color: %1\">%2</span>")
                                                  .arg(Palette::PRIMARY.name(), name.toHtmlEscaped())
                                            : name.toHtmlEscaped();
        auto* label = new QLabel(disc + shown);
        label->setTextFormat(Qt::RichText);
        UI::set_variant(label, id == current ? "HeadingLabel" : "MutedLabel");
        line->addWidget(label);
        item->setAccessibleName(id == current ? name + ", am Zug" : name);
        items->addWidget(item);
    }
    items->addStretch(1);
}

QString ConnectFourPage::_status_text() const {
    const QString status = _match.value("status").toString();
    if (status == "cancelled") {
        return MatchUI::cancel_text(_match, _users);
    }
    if (status == "finished") {
        if (_view().value("draw").toBool()) {
            return "Unentschieden";
        }
        return _view().value("winner").toString() == _my_id() ? "Gewonnen!" : "Verloren";
    }
    if (_busy) {
        return "Dein Stein fällt …";
    }
    const QString current = _match.value("currentPlayer").toString();
    return current == _my_id() ? "Du bist am Zug" : QString("%1 ist am Zug").arg(_name(current));
}

QString ConnectFourPage::_last_drop_sentence() const {
    const QJsonValue last = _view().value("lastDrop");
    if (!last.isObject()) {
        return {};
    }
    const QString player = last.toObject().value("player").toString();
    const int column = last.toObject().value("column").toInt() + 1;
    return player == _my_id() ? QString("Du hast in Spalte %1 geworfen.").arg(column)
                              : QString("%1 hat in Spalte %2 geworfen.").arg(_name(player)).arg(column);
}

// Said once a new record shows: the last drop, and the result when it ended the match.
void ConnectFourPage::_announce_change(int old_move_count) {
    const int move_count = _match.value("moveCount").toInt(-1);
    const QString status = _match.value("status").toString();
    if (old_move_count < 0 || (move_count == old_move_count && status == "active")) {
        return;
    }
    QStringList sentences{_last_drop_sentence()};
    if (status != "active") {
        sentences.append(_status_text());
    } else if (_match.value("isMyTurn").toBool()) {
        sentences.append("Du bist am Zug.");
    }
    sentences.removeAll(QString());
    Accessibility::announce(_announcer, sentences.join(' '));
}

// From the top row down, each row from the left.
QString ConnectFourPage::_board_reading() const {
    QStringList rows;
    for (int row = ConnectFourBoard::ROWS - 1; row >= 0; --row) {
        QStringList cells;
        for (int column = 0; column < ConnectFourBoard::COLUMNS; ++column) {
            const QString owner = _board->owner(column, row);
            cells.append(owner.isEmpty() ? "frei" : owner == _my_id() ? "du" : _name(owner));
        }
        rows.append(QString("Reihe %1: %2.").arg(row + 1).arg(cells.join(", ")));
    }
    return rows.join(' ');
}

QStringList ConnectFourPage::_players() const {
    QStringList players;
    for (const QJsonValue& id : _match.value("players").toArray()) {
        players.append(id.toString());
    }
    return players;
}

QJsonObject ConnectFourPage::_view() const {
    return _match.value("view").toObject();
}

QString ConnectFourPage::_my_id() const {
    return Services::backend().user_id();
}

QString ConnectFourPage::_name(const QString& user_id) const {
    return Backend::name_of(_users.value(user_id, UserRecord{.id = user_id}));
}

bool ConnectFourPage::_can_drop(int column) const {
    return _match.value("status").toString() == "active" && _match.value("isMyTurn").toBool() && !_busy &&
           column >= 0 && column < ConnectFourBoard::COLUMNS && _board->free_cells(column) > 0;
}
