/*
 * Builds match records as JSON values. active() makes the record at the start of a match, and the
 * other functions change their own copy of a record and return it, so calls can be nested.
 * rolled() and totals() reach into the view through with(), while finished() sets top-level keys
 * directly.
 */
#include "dice_records.h"

#include <QJsonArray>
#include <algorithm>

namespace dice_records {

QJsonObject active(const QStringList& players, const QString& current, bool my_turn) {
    QJsonObject sheets;
    QJsonObject totals;
    for (const QString& player : players) {
        sheets[player] = QJsonObject();
        totals[player] = QJsonObject{{"upper", 0}, {"bonus", 0}, {"lower", 0}, {"total", 0}};
    }
    const QJsonObject state{
        {"dice", QJsonArray{0, 0, 0, 0, 0}}, {"rollsLeft", 3}, {"round", 1}, {"sheets", sheets}};
    return {{"matchId", "m1"},
            {"gameId", "dice"},
            {"players", QJsonArray::fromStringList(players)},
            {"currentPlayer", current},
            {"isMyTurn", my_turn},
            {"moveCount", 0},
            {"status", "active"},
            {"result", QJsonValue::Null},
            {"cancel", QJsonValue::Null},
            {"view", QJsonObject{{"state", state},
                                 {"totals", totals},
                                 {"preview", QJsonValue::Null},
                                 {"lastTurn", QJsonValue::Null}}}};
}

QJsonObject with(QJsonObject record, const QStringList& path, const QJsonValue& value) {
    // The path must name at least one key, since first() needs a non-empty list.
    if (path.size() == 1) {
        record[path.first()] = value;
        return record;
    }
    // A nested object is read as a copy, so the changed child has to be written back into its
    // parent. For view, state, dice the recursion sets dice in a copy of state, then puts state
    // back into view and view into the record. A missing or non-object value on the way reads as
    // an empty object and is replaced by one.
    record[path.first()] = with(record.value(path.first()).toObject(), path.mid(1), value);
    return record;
}

QJsonObject rolled(QJsonObject record, const QList<int>& dice, int rolls_left, const QJsonObject& preview) {
    QJsonArray faces;
    for (int face : dice) {
        faces.append(face);
    }
    record = with(record, {"view", "state", "dice"}, faces);
    record = with(record, {"view", "state", "rollsLeft"}, rolls_left);
    return with(record, {"view", "preview"}, preview);
}

QJsonObject totals(QJsonObject record, const QString& player, int upper, int bonus, int lower) {
    // Replaces the player's four numbers together, so total always fits the parts: 60, 35 and 100
    // give 195.
    return with(
        record, {"view", "totals", player},
        QJsonObject{{"upper", upper}, {"bonus", bonus}, {"lower", lower}, {"total", upper + bonus + lower}});
}

QJsonObject finished(QJsonObject record, const QJsonObject& scores) {
    QStringList ranking;
    for (const QJsonValue& player : record.value("players").toArray()) {
        ranking.append(player.toString());
    }
    // The stable sort keeps ties in the order of the players array, and a player without a score
    // counts as 0. Scores of a 10, b 20 and c 10 rank as b, a, c.
    std::stable_sort(ranking.begin(), ranking.end(), [&](const QString& a, const QString& b) {
        return scores.value(a).toInt() > scores.value(b).toInt();
    });
    record["status"] = "finished";
    record["currentPlayer"] = QJsonValue::Null;
    record["isMyTurn"] = false;
    record["result"] = QJsonObject{{"scores", scores}, {"ranking", QJsonArray::fromStringList(ranking)}};
    return record;
}

}  // namespace dice_records
