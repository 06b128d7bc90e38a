/*
 * Shows a match that has no playing field of its own. build() sets up the header and an empty
 * list, _load() fetches the match and then its players' records, and _show() turns both into one
 * content widget that takes the place of the last one. A notification about the match, the retry
 * after an error and a cancellation from this page lead back to _load(), so no part of the page is
 * patched in place. `match_id` has to be set before build() runs, because the first load already
 * sends it.
 */
#include "scenes/games/game_placeholder_page.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/realtime_socket.h"
#include "scenes/games/match_ui.h"
#include "scenes/pages/navigator.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/games_catalog.h"
#include "ui/row.h"
#include "ui/ui.h"

namespace {

constexpr int GAME_BADGE_SIZE = 120;
constexpr int PLAYER_AVATAR_SIZE = 72;
constexpr int INTRO_SPACING = 24;

}  // namespace

QString GamePlaceholderPage::status_word(const QString& status) {
    static const QHash<QString, QString> WORDS = {
        {"active", "läuft"}, {"finished", "beendet"}, {"cancelled", "abgebrochen"}};
    return WORDS.value(status, status);
}

void GamePlaceholderPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(UI::page_header("Partie", [this] { shell()->pop(); }));
    _list = UI::scroll_list(this);
    // Comes last, because the error state and the content both go into `_list`. The task is not
    // awaited; the coroutine runs on by itself.
    _load();
}

void GamePlaceholderPage::on_notification(const ServerNotification& notification) {
    if (MatchCalls::concerns_match(notification, match_id)) {
        _load();
    }
}

void GamePlaceholderPage::toast(const QString& text) {
    shell()->toast(text);
}

QCoro::Task<> GamePlaceholderPage::_load() {
    // With two loads under way, numbered 1 and 2, the answer to 1 finds `_load_id` at 2 and is
    // dropped, whichever answer arrives first.
    const int load = ++_load_id;
    const QPointer<Page> self(this);
    Backend& backend = Services::backend();
    QJsonObject payload{{MatchCalls::MATCH_ID, match_id}};
    const CallResult result = co_await backend.call_rpc(MatchCalls::GET_MATCH, std::move(payload));
    // The page is tested first: `_load_id` is a member and must not be read once the page is
    // destroyed.
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    if (!result.ok) {
        UI::replace_content(_list, _content, UI::error_state(result.error, [this] { _load(); }));
        co_return;
    }
    // An answer without data becomes an empty object, which shows as a match with no players and
    // move 0.
    const QJsonObject match = result.data.value_or(QJsonValue()).toObject();
    QStringList players;
    for (const QJsonValue& player : match.value("players").toArray()) {
        players.append(player.toString());
    }
    const QHash<QString, UserRecord> users = co_await backend.get_users(players);
    // Tested again after the second wait, during which the page may have gone or a newer load may
    // have started.
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    _show(match, users);
}

void GamePlaceholderPage::_show(const QJsonObject& match, const QHash<QString, UserRecord>& users) {
    const QString game_id = match.value("gameId").toString();
    const GameInfo game = GamesCatalog::get_game(game_id);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Takes over the list's spacing, so that the parts inside this one widget stand as far apart
    // as direct entries of the list.
    column->setSpacing(_list->layout()->spacing());
    column->addWidget(_intro(game_id, game));
    column->addWidget(UI::section("Spieler"));
    column->addWidget(_players(match, users));
    // For a running match with a `moveCount` of 7 the second line reads "Zug 7 · läuft".
    column->addWidget(UI::empty_state(QString("Das Spielfeld für %1 gibt es noch nicht.\nZug %2 · %3")
                                          .arg(game.name)
                                          .arg(match.value("moveCount").toInt())
                                          .arg(status_word(match.value("status").toString()))));
    if (QWidget* ending = _ending(match, users)) {
        column->addWidget(ending);
    }
    UI::replace_content(_list, _content, content);
}

QWidget* GamePlaceholderPage::_intro(const QString& game_id, const GameInfo& game) {
    auto* intro = new QWidget;
    auto* line = new QHBoxLayout(intro);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(INTRO_SPACING);
    line->addWidget(UI::game_badge(game_id, GAME_BADGE_SIZE));
    auto* name = new QLabel(game.name);
    UI::set_variant(name, "TitleLabel");
    line->addWidget(name, 1);
    return intro;
}

QWidget* GamePlaceholderPage::_players(const QJsonObject& match,
                                       const QHash<QString, UserRecord>& users) const {
    const QString me = Services::backend().user_id();
    const QString current = match.value("currentPlayer").toString();
    QList<QWidget*> rows;
    for (const QJsonValue& value : match.value("players").toArray()) {
        const QString id = value.toString();
        // A player without a loaded record still gets a row, from a record that holds just the id.
        const UserRecord user = users.value(id, UserRecord{.id = id});
        const QString own_mark = id == me ? QStringLiteral(" (du)") : QString();
        Row* row = UI::row(Backend::name_of(user) + own_mark, id == current ? "ist dran" : QString(),
                           Avatar::create(user, PLAYER_AVATAR_SIZE));
        // Passes the length of the mark: 5 for " (du)", 0 for the other players.
        row->keep_title_end(own_mark.size());
        row->set_passive();
        rows.append(row);
    }
    return UI::card(rows);
}

// The cancel text for a cancelled match, the cancel button for a running one, nothing otherwise.
QWidget* GamePlaceholderPage::_ending(const QJsonObject& match, const QHash<QString, UserRecord>& users) {
    const QString status = match.value("status").toString();
    if (status == "cancelled") {
        auto* text = new QLabel(MatchUI::cancel_text(match, users));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        return text;
    }
    if (status == "active") {
        // The returned record is ignored in favour of a fresh load. `this` is still valid in the
        // callback, because cancel_match() runs it only after finding the page alive.
        return MatchUI::cancel_button(this, match_id, [this](const QJsonObject&) { _load(); });
    }
    return nullptr;
}
