#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>

// Dice match records as the match server sends them, made by hand for rendering tests and
// benchmarks: an active match at the start of a turn, changed by the setters below.
namespace dice_records {

QJsonObject active(const QStringList& players, const QString& current, bool my_turn);
// Sets the value at a path of keys, making the records on the way.
QJsonObject with(QJsonObject record, const QStringList& path, const QJsonValue& value);
// After a roll: the dice, the rolls left and the preview of the open categories.
QJsonObject rolled(QJsonObject record, const QList<int>& dice, int rolls_left, const QJsonObject& preview);
QJsonObject totals(QJsonObject record, const QString& player, int upper, int bonus, int lower);
// A finished match with these scores, ranked best first (ties in match order).
QJsonObject finished(QJsonObject record, const QJsonObject& scores);

}  // namespace dice_records
