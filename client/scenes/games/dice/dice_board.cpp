/*
 * Answers questions about a dice match from its record: what a player has scored, what an entry
 * would bring, and which actions are open now. The answers are worked out anew at each call and
 * nothing is stored, so they follow the record, `busy` and `selected` as these change. The
 * permission checks share the same base, an active match, the player's own turn and no action
 * under way, and add their own conditions to it.
 */
#include "scenes/games/dice/dice_board.h"

#include <QJsonArray>

#include "services/backend.h"

// The same keys link these lists with the maps below, so a key renamed in one has to be renamed in
// the others.
const QStringList DiceBoard::UPPER = {"ones", "twos", "threes", "fours", "fives", "sixes"};
const QStringList DiceBoard::LOWER = {"threeKind",     "fourKind", "fullHouse", "smallStraight",
                                      "largeStraight", "fiveKind", "chance"};
const QHash<QString, int> DiceBoard::UPPER_FACE = {{"ones", 1},  {"twos", 2},  {"threes", 3},
                                                   {"fours", 4}, {"fives", 5}, {"sixes", 6}};
// Holds the lower keys only; the upper ones have their face in UPPER_FACE instead.
const QHash<QString, QString> DiceBoard::LABELS = {{"threeKind", "3er-Pasch"},
                                                   {"fourKind", "4er-Pasch"},
                                                   {"fullHouse", "Full House"},
                                                   {"smallStraight", "Kl. Straße"},
                                                   {"largeStraight", "Gr. Straße"},
                                                   {"fiveKind", "5er-Pasch"},
                                                   {"chance", "Chance"}};
const QHash<QString, QString> DiceBoard::NAMES = {{"ones", "Einser"},
                                                  {"twos", "Zweier"},
                                                  {"threes", "Dreier"},
                                                  {"fours", "Vierer"},
                                                  {"fives", "Fünfer"},
                                                  {"sixes", "Sechser"},
                                                  {"threeKind", "Dreierpasch"},
                                                  {"fourKind", "Viererpasch"},
                                                  {"fullHouse", "Full House"},
                                                  {"smallStraight", "Kleine Straße"},
                                                  {"largeStraight", "Große Straße"},
                                                  {"fiveKind", "Fünferpasch"},
                                                  {"chance", "Chance"}};

// A missing step on the way gives an empty object, so a player without a sheet reads as one who
// has filled nothing.
QJsonObject DiceBoard::sheet_of(const QString& user_id) const {
    return state().value("sheets").toObject().value(user_id).toObject();
}

QJsonObject DiceBoard::totals_of(const QString& user_id) const {
    return view().value("totals").toObject().value(user_id).toObject();
}

int DiceBoard::player_count() const {
    return int(match.value("players").toArray().size());
}

bool DiceBoard::has_preview(const QString& key) const {
    const QJsonValue preview = view().value("preview");
    return !key.isEmpty() && preview.isObject() && preview.toObject().contains(key);
}

// Gives 0 both for an entry worth nothing and for one without a preview; has_preview tells the two
// apart.
int DiceBoard::preview_points(const QString& key) const {
    return view().value("preview").toObject().value(key).toInt();
}

// An entry scored with 0 points is still in the sheet, so the key is looked for and not its value.
bool DiceBoard::selectable(const QString& key) const {
    return active() && my_turn() && !busy && has_preview(key) && !sheet_of(my_id).contains(key);
}

bool DiceBoard::can_hold() const {
    return active() && my_turn() && rolled() && rolls_left() > 0 && !busy;
}

// Unlike can_hold this doesn't ask for an earlier roll, or the first roll of a turn could never be
// made.
bool DiceBoard::can_roll() const {
    return active() && my_turn() && rolls_left() > 0 && !busy;
}

// Rolls left don't matter here: a player may score right after the first roll.
bool DiceBoard::can_score() const {
    return active() && my_turn() && rolled() && !busy && !selected.isEmpty();
}

// Puts the user first and keeps the others in match order: A, me, B becomes me, A, B. Someone who
// isn't playing gets the plain match order.
QStringList DiceBoard::ordered_players() const {
    QStringList others;
    bool me_playing = false;
    for (const QJsonValue& player : match.value("players").toArray()) {
        if (player.toString() == my_id) {
            me_playing = true;
        } else {
            others.append(player.toString());
        }
    }
    return me_playing ? QStringList{my_id} + others : others;
}

QString DiceBoard::short_name(const QString& user_id) const {
    if (user_id == my_id) {
        return "Du";
    }
    const auto user = users.constFind(user_id);
    return user == users.constEnd() ? "?" : Backend::name_of(*user);
}
