/*
 * Loads a match's history each time the page is shown and fills the scroll list with its cards.
 * load() fetches the history, then the players' records, and only then replaces the list, or shows
 * an error with a retry button. match_id must be set before the page is shown.
 */
#include "scenes/games/dice/dice_history_page.h"

#include <QJsonArray>
#include <QLayout>
#include <QVBoxLayout>

#include "scenes/games/dice/dice_history_cards.h"
#include "scenes/pages/navigator.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/ui.h"

void DiceHistoryPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(UI::page_header("Verlauf", [this] { shell()->pop(); }));
    _list = UI::scroll_list(this);
}

void DiceHistoryPage::on_shown() {
    load();
}

QCoro::Task<> DiceHistoryPage::load() {
    // Numbers the loads so that only the latest one draws. If a second starts while the first
    // waits, _load_id is 2 and the first, holding 1, stops at its next check.
    const int load = ++_load_id;
    const QPointer<Page> self(this);
    Backend& backend = Services::backend();
    const QJsonObject payload{{MatchCalls::MATCH_ID, match_id}};
    const CallResult result = co_await backend.call_rpc(MatchCalls::GET_MATCH_HISTORY, payload);
    // Needed after every co_await. is_gone() comes first because _load_id belongs to a page that
    // may have been deleted meanwhile.
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    if (!result.ok) {
        _show_error(result.error);
        co_return;
    }
    const QJsonObject history = result.data.value_or(QJsonValue()).toObject();
    QStringList players;
    for (const QJsonValue& player : history.value("players").toArray()) {
        players.append(player.toString());
    }
    const QHash<QString, UserRecord> users = co_await backend.get_users(players);
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    _users = users;
    _show(history);
}

void DiceHistoryPage::_show_error(const QString& text) {
    UI::clear(_list);
    _list->layout()->addWidget(UI::error_state(text, [this] { load(); }));
}

// Newest first.
void DiceHistoryPage::_show(const QJsonObject& history) {
    UI::clear(_list);
    for (QWidget* card : DiceHistoryCards(_users).build(history)) {
        _list->layout()->addWidget(card);
    }
}
