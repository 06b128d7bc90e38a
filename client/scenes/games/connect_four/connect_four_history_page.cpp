/*
 * Fetches the history of one match and lists its drops as rows, newest first. Being shown starts a
 * load, which makes two calls one after the other, the history and then its players' records, and
 * replaces the rows only once both are in. Overlapping loads share `_load_id`: one that finds a
 * newer number there gives up. `_list` comes from build(), which therefore has to run before a
 * load can show something.
 */
#include "scenes/games/connect_four/connect_four_history_page.h"

#include <QJsonArray>
#include <QLayout>
#include <QVBoxLayout>

#include "scenes/pages/navigator.h"
#include "services/backend.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/row.h"
#include "ui/ui.h"

void ConnectFourHistoryPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(UI::page_header("Verlauf", [this] { shell()->pop(); }));
    _list = UI::scroll_list(this);
}

void ConnectFourHistoryPage::on_shown() {
    _load();
}

QCoro::Task<> ConnectFourHistoryPage::_load() {
    const int load = ++_load_id;
    // During either await the page may be destroyed or start another load, so both are checked
    // after each. The pointer is asked first, because `_load_id` is a member and can't be read
    // once the page is gone.
    const QPointer<Page> self(this);
    Backend& backend = Services::backend();
    const QJsonObject payload{{MatchCalls::MATCH_ID, match_id}};
    const CallResult result = co_await backend.call_rpc(MatchCalls::GET_MATCH_HISTORY, payload);
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    if (!result.ok) {
        UI::clear(_list);
        _list->layout()->addWidget(UI::error_state(result.error, [this] { _load(); }));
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

void ConnectFourHistoryPage::_show(const QJsonObject& history) {
    UI::clear(_list);
    const QJsonArray drops = history.value("history").toObject().value("drops").toArray();
    if (drops.isEmpty()) {
        _list->layout()->addWidget(UI::empty_state("Noch kein Stein gefallen."));
        return;
    }
    const QString me = Services::backend().user_id();
    QList<QWidget*> rows;
    // Drops are stored oldest first and numbered from 1: three drops give the rows 3, 2, 1. The
    // signed index lets the loop end at -1.
    for (qsizetype index = drops.size() - 1; index >= 0; --index) {
        const QJsonObject drop = drops[index].toObject();
        const QString id = drop.value("player").toString();
        // A player without a loaded record gets one holding just the id, so the drop keeps its
        // row.
        const UserRecord user = _users.value(id, UserRecord{.id = id});
        const QString name = id == me ? Backend::name_of(user) + " (du)" : Backend::name_of(user);
        Row* row = UI::row(QString("%1. %2").arg(index + 1).arg(name),
                           QString("Spalte %1").arg(drop.value("column").toInt() + 1),
                           Avatar::create(user, AVATAR_SIZE));
        row->set_passive();
        rows.append(row);
    }
    _list->layout()->addWidget(UI::card(rows));
}
