#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include "services/user_record.h"

// What the dice page shows at one moment: the match record, the players' user records, the user's
// hold flags and selection, and whether a move is under way. The page's parts render from it alone;
// it also answers the enabling rules, so that the page and its parts read the record the same way.
struct DiceBoard {
    // One flag per die, five of them.
    using Holds = QList<bool>;
    static constexpr int DICE = 5;

    static const QStringList UPPER;
    static const QStringList LOWER;
    static const QHash<QString, int> UPPER_FACE;
    static const QHash<QString, QString> LABELS;
    static const QHash<QString, QString> NAMES;
    static constexpr int BONUS_THRESHOLD = 63;
    static constexpr int ROUNDS = 13;

    QJsonObject match;
    QHash<QString, UserRecord> users;
    QString my_id;
    Holds held = Holds(DICE, false);
    QString selected;
    bool busy = false;
    bool rolling = false;

    QString status() const { return match.value("status").toString(); }
    bool active() const { return status() == "active"; }
    QJsonObject view() const { return match.value("view").toObject(); }
    QJsonObject state() const { return view().value("state").toObject(); }
    QJsonObject sheet_of(const QString& user_id) const;
    QJsonObject totals_of(const QString& user_id) const;
    int player_count() const;
    bool my_turn() const { return match.value("isMyTurn").toBool(); }
    // 3 at the start of a turn, down to 0.
    int rolls_left() const { return state().value("rollsLeft").toInt(3); }
    bool rolled() const { return rolls_left() < 3; }
    bool has_preview(const QString& key) const;
    int preview_points(const QString& key) const;

    bool selectable(const QString& key) const;
    bool can_hold() const;
    bool can_roll() const;
    bool can_score() const;

    // The user first, then the others in match order.
    QStringList ordered_players() const;
    // "Du" for the user, the display name of a known player, "?" for one not (yet) known.
    QString short_name(const QString& user_id) const;
    static QString name_of_category(const QString& key) { return NAMES.value(key, key); }
};
