// The rows of the home tab and the texts they show.
#include <QDateTime>
#include <QGraphicsOpacityEffect>

#include "scenes/games/match_ui.h"
#include "scenes/pages/home_page.h"
#include "scenes/pages/navigator.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/games_catalog.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/row_note.h"
#include "ui/ui.h"

namespace {

constexpr int GAME_BADGE_SIZE = 80;
constexpr int PLAY_BADGE_SIZE = 56;
constexpr int CHAT_AVATAR_DIAMETER = 80;
constexpr double FINISHED_OPACITY = 0.85;

// `updatedAt` is in milliseconds, while UI::time_ago is fed seconds here: 90000 becomes 90.0.
double updated_seconds(const QJsonObject& match) {
    return match.value("updatedAt").toDouble() / 1000;
}

// Only a turn with less than a day left is worth the room in a row.
QString urgent_time_left(const QJsonObject& match) {
    constexpr double DAY_MS = 24 * 3600 * 1000;
    const QJsonValue deadline = match.value("turnDeadline");
    // A missing deadline reads as 0 and gives a hugely negative rest, which would pass the one-day
    // test below; isDouble() is what keeps such matches without a text. With six hours left,
    // 21,600,000 ms is under 86,400,000, so time_left gets 21600 seconds. A deadline already
    // passed is still shown, with a negative rest.
    const double left_ms = deadline.toDouble() - double(QDateTime::currentMSecsSinceEpoch());
    return deadline.isDouble() && left_ms < DAY_MS ? UI::time_left(left_ms / 1000) : QString();
}

// The time of the last message above the unread count, both right-aligned.
QWidget* chat_trailing(const QJsonObject& last_message, int unread) {
    // `createTime` goes in undivided, unlike a match's `updatedAt`, because it already counts in
    // seconds.
    auto* note = new RowNote(UI::time_ago(last_message.value("createTime").toDouble()), RowNote::Look::Muted);
    if (unread > 0) {
        note->set_count(unread);
    }
    return note;
}

}  // namespace

QWidget* HomePage::_new_game_card() {
    Row* row = UI::row("Neues Spiel starten", "Allein oder gegen Freunde", UI::icon_badge("plus"));
    connect(row, &QPushButton::clicked, this, [this] { shell()->show_tab(Navigator::TAB_GAMES); });
    return UI::card({row});
}

Row* HomePage::_match_row(const QJsonObject& match, const Lists& lists) {
    const bool my_turn = match.value("isMyTurn").toBool();
    // Only a match that waits for the user gets the play badge; the others pass null and have no
    // trailing widget.
    QWidget* play =
        my_turn ? UI::icon_badge("play", PLAY_BADGE_SIZE, Palette::PRIMARY, QColor(Qt::white)) : nullptr;
    QStringList parts{status_text(match, lists.users), urgent_time_left(match),
                      UI::time_ago(updated_seconds(match))};
    // urgent_time_left is empty for most of a long turn, and joining an empty part would leave two
    // separators in a row.
    parts.removeAll(QString());
    Row* row = UI::row(_match_title(match, lists), parts.join(" · "),
                       UI::game_badge(match.value("gameId").toString(), GAME_BADGE_SIZE), play);
    _open_on_tap(row, match);
    return row;
}

Row* HomePage::_finished_row(const QJsonObject& match, const Lists& lists) {
    // Both texts go into one arg() call, so a percent sign and digit inside the first could not be
    // taken for the second placeholder.
    const QString subtitle = QString("%1 · %2").arg(result_text(match, Services::backend().user_id()),
                                                    UI::time_ago(updated_seconds(match)));
    Row* row = UI::row(_match_title(match, lists), subtitle,
                       UI::game_badge(match.value("gameId").toString(), GAME_BADGE_SIZE));
    // The effect fades the row together with its badge and texts. The row takes ownership of it in
    // setGraphicsEffect.
    auto* faded = new QGraphicsOpacityEffect(row);
    faded->setOpacity(FINISHED_OPACITY);
    row->setGraphicsEffect(faded);
    _open_on_tap(row, match);
    return row;
}

// Unread chats stand out: their last message is drawn in INK instead of the muted colour.
Row* HomePage::_chat_row(const QJsonObject& chat, const Lists& lists) {
    // A user who is not in the loaded lists yields a default record, so the row is still built and
    // the name and avatar come from empty fields.
    const UserRecord other = lists.users.value(chat.value("userId").toString());
    const QJsonObject last = chat.value("lastMessage").toObject();
    QString text = last.value("text").toString();
    if (last.value("senderId").toString() == Services::backend().user_id()) {
        text = "Du: " + text;
    }
    const int unread = chat.value("unread").toInt();
    Row* row = UI::row(Backend::name_of(other), text, Avatar::create(other, CHAT_AVATAR_DIAMETER),
                       chat_trailing(last, unread));
    if (unread > 0) {
        row->set_subtitle_color(Palette::INK);
    }
    // The record is captured by value because the tap comes long after this local is gone.
    connect(row, &QPushButton::clicked, this, [this, other] { shell()->open_chat(other); });
    return row;
}

// The game's name, then the other players in match order, or that the user plays alone.
QString HomePage::_match_title(const QJsonObject& match, const Lists& lists) const {
    const QString game = GamesCatalog::get_game(match.value("gameId").toString()).name;
    const QString me = Services::backend().user_id();
    QStringList others;
    for (const QJsonValue& player : match.value("players").toArray()) {
        if (player.toString() != me) {
            // An opponent whose record is not loaded is still appended, so the match is never
            // titled as played alone just because a lookup failed.
            others.append(Backend::name_of(lists.users.value(player.toString())));
        }
    }
    return others.isEmpty() ? game + " · allein" : game + " · " + UI::join_names(others);
}

QString HomePage::status_text(const QJsonObject& match, const QHash<QString, UserRecord>& users) {
    if (match.value("isMyTurn").toBool()) {
        return "Du bist dran";
    }
    const QString current = match.value("currentPlayer").toString();
    // An id without a loaded record has no name to show, so it gets the same waiting text as a
    // match without a current player.
    if (!current.isEmpty() && users.contains(current)) {
        return QString("%1 ist dran").arg(Backend::name_of(users.value(current)));
    }
    return "Warten auf Mitspieler";
}

void HomePage::_open_on_tap(Row* row, const QJsonObject& match) {
    // Both ids are copied into the handler, since the match object passed in need not live until
    // the tap.
    connect(row, &QPushButton::clicked, this,
            [this, match_id = match.value("matchId").toString(), game_id = match.value("gameId").toString()] {
                shell()->open_match(match_id, game_id);
            });
}

// Two players compare scores; with more, the server's ranking decides the place. A missing score
// counts as 0.
QString HomePage::result_text(const QJsonObject& match, const QString& my_id) {
    const QJsonValue result = match.value("result");
    // The status is tested as well as the result, so a cancelled match shows its cancel text even
    // if it carries scores.
    if (match.value("status").toString() == "cancelled" || !result.isObject()) {
        return MatchUI::short_cancel_text(match);
    }
    const QJsonObject scores = result.toObject().value("scores").toObject();
    const QJsonArray players = match.value("players").toArray();
    const int mine = scores.value(my_id).toInt();
    if (players.size() == 1) {
        return QString("%1 Punkte").arg(mine);
    }
    if (players.size() == 2) {
        // The user may stand at either place in `players`, so the opponent is whichever entry is
        // not `my_id`. The user's score comes first in the text: 12 against 9 reads "Gewonnen
        // 12:9", and the opponent sees "Verloren 9:12".
        const QString other =
            players.at(0).toString() == my_id ? players.at(1).toString() : players.at(0).toString();
        const int theirs = scores.value(other).toInt();
        const QString outcome = mine == theirs ? "Unentschieden" : mine > theirs ? "Gewonnen" : "Verloren";
        return QString("%1 %2:%3").arg(outcome).arg(mine).arg(theirs);
    }
    // indexOf counts from 0, hence the 1 added. Third in the ranking of a four-player match with
    // 30 points gives index 2 and "Platz 3 von 4 · 30 Punkte". The detour through a variant list
    // is there because QJsonArray has no indexOf.
    const int place = int(result.toObject().value("ranking").toArray().toVariantList().indexOf(my_id)) + 1;
    if (place == 1) {
        return QString("Gewonnen · %1 Punkte").arg(mine);
    }
    return QString("Platz %1 von %2 · %3 Punkte").arg(place).arg(players.size()).arg(mine);
}
