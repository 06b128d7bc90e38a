// Building the new match page, picking friends and starting the match.
#include "scenes/pages/new_match_page.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QSet>
#include <QVBoxLayout>

#include "scenes/pages/navigator.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int INTRO_SPACING = 24;

}  // namespace

// A place in the list that a load fills once its answer is in.
// Named, as the start button is, so that what a section shows can be told apart from the others.
QWidget* NewMatchPage::_new_area(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    return widget;
}

void NewMatchPage::build() {
    _game = GamesCatalog::get_game(game_id);
    _selected = preselected;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(UI::page_header(_game.name, [this] { shell()->pop(); }));
    QWidget* list = UI::scroll_list(this);
    list->layout()->addWidget(_intro());
    _add_turn_time_section(list);
    if (_game.min_players == 1) {
        list->layout()->addWidget(_solo_button());
    }
    if (_game.max_players > 1) {
        _add_friends_section(list);
    }
    if (_game.min_players == 1) {
        _add_leaderboard_section(list);
    }
}

QWidget* NewMatchPage::_intro() const {
    auto* intro = new QWidget;
    auto* line = new QHBoxLayout(intro);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(INTRO_SPACING);
    line->addWidget(UI::game_badge(game_id, BADGE_SIZE), 0, Qt::AlignTop);
    auto* tagline = new QLabel(_game.tagline);
    tagline->setWordWrap(true);
    line->addWidget(tagline, 1);
    return intro;
}

// The last choice, a week, is what matches had before the choice existed.
void NewMatchPage::_add_turn_time_section(QWidget* list) {
    const QStringList texts{"24 Stunden", "3 Tage", "7 Tage"};
    list->layout()->addWidget(UI::section("Zeit pro Zug"));
    list->layout()->addWidget(UI::choice_strip(texts, int(TURN_HOURS.indexOf(_turn_hours)),
                                               [this](int index) { _turn_hours = TURN_HOURS[index]; }));
}

QPushButton* NewMatchPage::_solo_button() {
    auto* button = new TintedButton("play", "Allein spielen");
    UI::set_variant(button, "SecondaryButton");
    connect(button, &QPushButton::clicked, this, [this] { _start({}); });
    needs_connection(button);
    return button;
}

void NewMatchPage::_add_friends_section(QWidget* list) {
    list->layout()->addWidget(UI::section(QString("Mit Freunden (bis zu %1)").arg(_most_friends())));
    _friends_area = _new_area("FriendsArea");
    list->layout()->addWidget(_friends_area);
    _start_button = UI::text_button({}, [this] { _start(_selected); });
    _start_button->setObjectName("StartButton");
    list->layout()->addWidget(_start_button);
    needs_connection(_start_button);
    _apply_start_rule();
    _load_friends();
}

// Even a game that can be played alone needs a friend for this button.
void NewMatchPage::_apply_start_rule() {
    const int needed = qMax(_game.min_players - 1, 1);
    _start_button->setEnabled(_friends_answered && _selected.size() >= needed);
    if (_selected.isEmpty()) {
        _start_button->setText("Freunde auswählen");
    } else {
        _start_button->setText(QString("Partie mit %1 %2 starten")
                                   .arg(_selected.size())
                                   .arg(_selected.size() == 1 ? "Freund" : "Freunden"));
    }
}

QCoro::Task<> NewMatchPage::_load_friends() {
    const QPointer<Page> self(this);
    const CallResult result = co_await Services::backend().list_friends();
    if (is_gone(self)) {
        co_return;
    }
    UI::clear(_friends_area);
    _friends_answered = true;
    if (!result.ok) {
        // Nothing to hold the picks against: the server judges them.
        _friends_area->layout()->addWidget(UI::error_state(result.error));
        _apply_start_rule();
        co_return;
    }
    QList<FriendEntry> mutual;
    for (const FriendEntry& entry : result.friends) {
        if (entry.state == Backend::FRIEND_MUTUAL) {
            mutual.append(entry);
        }
    }
    _drop_non_friends(mutual);
    _show_friends(mutual);
}

// A rematch or challenge may preselect an ex-friend or a deleted account, which has no row to unpick
// it and which the server refuses: such picks go, and the page says so.
void NewMatchPage::_drop_non_friends(const QList<FriendEntry>& friends) {
    QSet<QString> ids;
    for (const FriendEntry& entry : friends) {
        ids.insert(entry.id);
    }
    const qsizetype dropped = _selected.removeIf([&ids](const QString& id) { return !ids.contains(id); });
    if (dropped == 1) {
        shell()->toast("1 Mitspieler ist nicht mehr dein Freund und wurde abgewählt.");
    } else if (dropped > 1) {
        shell()->toast(
            QString("%1 Mitspieler sind nicht mehr deine Freunde und wurden abgewählt.").arg(dropped));
    }
    _apply_start_rule();
}

void NewMatchPage::_show_friends(const QList<FriendEntry>& friends) {
    if (friends.isEmpty()) {
        _friends_area->layout()->addWidget(
            UI::empty_state("Du hast noch keine Freunde in Tolvani.", "Freunde finden",
                            [this] { shell()->show_tab(Navigator::TAB_FRIENDS); }));
        _start_button->hide();
        return;
    }
    QList<QWidget*> rows;
    for (const FriendEntry& entry : friends) {
        rows.append(_friend_row(entry));
    }
    _friends_area->layout()->addWidget(UI::card(rows));
}

// A toggle whose pressed look shows the pick; the check badge keeps its place while hidden, so the
// texts do not move.
Row* NewMatchPage::_friend_row(const FriendEntry& entry) {
    QWidget* check = UI::icon_badge("check", CHECK_BADGE_SIZE, Palette::PRIMARY, QColor(Qt::white));
    QSizePolicy keep_place = check->sizePolicy();
    keep_place.setRetainSizeWhenHidden(true);
    check->setSizePolicy(keep_place);
    Row* row = UI::row(Backend::name_of(entry), "@" + entry.username,
                       Avatar::create(entry, FRIEND_AVATAR_SIZE), check);
    row->setCheckable(true);
    const bool picked = _selected.contains(entry.id);
    row->setChecked(picked);
    check->setVisible(picked);
    connect(row, &QPushButton::toggled, this,
            [this, row, check, id = entry.id](bool on) { _pick(row, check, id, on); });
    return row;
}

void NewMatchPage::_pick(Row* row, QWidget* check, const QString& user_id, bool on) {
    if (on && _selected.size() >= _most_friends()) {
        const QSignalBlocker quiet(row);
        row->setChecked(false);
        shell()->toast(QString("Höchstens %1 Mitspieler.").arg(_most_friends()));
        return;
    }
    if (on) {
        _selected.append(user_id);
    } else {
        _selected.removeAll(user_id);
    }
    check->setVisible(on);
    _apply_start_rule();
}

// On success this page goes first, so the match opens above the page this one covered.
QCoro::Task<> NewMatchPage::_start(QStringList opponents) {
    if (_starting) {
        co_return;
    }
    _starting = true;
    if (_start_button) {
        _start_button->setEnabled(false);
    }
    const QPointer<Page> self(this);
    const QJsonObject payload{{MatchCalls::GAME_ID, game_id},
                              {MatchCalls::OPPONENTS, QJsonArray::fromStringList(opponents)},
                              {MatchCalls::TURN_HOURS, _turn_hours}};
    const CallResult result = co_await Services::backend().call_rpc(MatchCalls::CREATE_MATCH, payload);
    if (is_gone(self)) {
        co_return;
    }
    _starting = false;
    if (!result.ok) {
        shell()->toast(result.error);
        if (_start_button) {
            // A friendship may have ended meanwhile: the picks are held against the list again.
            _apply_start_rule();
            _load_friends();
        }
        co_return;
    }
    const QString match_id = result.data.value_or(QJsonValue()).toObject().value("matchId").toString();
    Navigator* owner = shell();
    const QString game = game_id;
    owner->pop();
    owner->open_match(match_id, game);
}
