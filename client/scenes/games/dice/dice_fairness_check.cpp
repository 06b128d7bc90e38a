/*
 * Turns a match's history record from JSON into the fairness library's own types and words the
 * library's verdict as one German line. The reading goes top down, from record to turns to rolls,
 * and passes values on without judging them, so missing fields become empty strings or lists. The
 * verdict line runs that reading and the check, then goes back to the JSON for the round number,
 * which the library's types are not given here.
 */
#include "scenes/games/dice/dice_fairness_check.h"

#include <QJsonArray>

namespace DiceFairnessCheck {
namespace {

namespace fairness = tolvani::fairness;

fairness::RollEntry roll_of(const QJsonObject& json) {
    fairness::RollEntry roll;
    for (const QJsonValue& face : json.value("dice").toArray()) {
        roll.dice.push_back(face.toInt());
    }
    for (const QJsonValue& held : json.value("held").toArray()) {
        roll.held.push_back(held.toBool());
    }
    roll.client_seed = json.value("clientSeed").toString().toStdString();
    return roll;
}

fairness::TurnEntry turn_of(const QJsonObject& json) {
    fairness::TurnEntry turn;
    for (const QJsonValue& roll : json.value("rolls").toArray()) {
        turn.rolls.push_back(roll_of(roll.toObject()));
    }
    // A turn counts as scored only when its category is a string; a null or absent one leaves it
    // unscored.
    turn.scored = json.value("category").isString();
    return turn;
}

}  // namespace

fairness::History history_of(const QJsonObject& history) {
    const QJsonObject fair = history.value("fairness").toObject();
    fairness::History read;
    read.match_id = history.value("matchId").toString().toStdString();
    read.commitment = fair.value("commitment").toString().toStdString();
    read.seed = fair.value("seed").toString().toStdString();
    for (const QJsonValue& turn : history.value("history").toObject().value("turns").toArray()) {
        read.turns.push_back(turn_of(turn.toObject()));
    }
    return read;
}

VerdictLine verdict_line(const QJsonObject& history) {
    const fairness::Verdict verdict = fairness::check(history_of(history));
    // The seed is judged before any roll: only a seed that matches its commitment lets the rolls
    // decide the line.
    switch (verdict.seed) {
        case fairness::Verdict::Seed::kNoCommitment:
        case fairness::Verdict::Seed::kNotRevealed:
            return {};
        case fairness::Verdict::Seed::kNoMatchId:
            return {"Würfel nicht prüfbar: Dem Verlauf fehlt die Kennung der Partie."};
        case fairness::Verdict::Seed::kMismatch:
            return {"Würfel geprüft: Der offengelegte Schlüssel passt nicht zur Zusage."};
        case fairness::Verdict::Seed::kMatches:
            break;
    }
    if (const std::optional<fairness::RollVerdict> wrong = verdict.first_mismatch()) {
        const QJsonArray turns = history.value("history").toObject().value("turns").toArray();
        // Turns are numbered from 1 and the array from 0, so turn 3 is read at index 2.
        const int round = turns.at(wrong->turn - 1).toObject().value("round").toInt();
        return {QString("Würfel geprüft: Wurf %1 (Runde %2) stimmt nicht.").arg(wrong->number).arg(round)};
    }
    // The only return that sets the fair flag; every other line leaves it false.
    return {QString("Würfel geprüft: alle %1 Würfe stimmen.").arg(verdict.rolls.size()), true};
}

}  // namespace DiceFairnessCheck
