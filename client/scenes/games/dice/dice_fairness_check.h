#pragma once

#include <QJsonObject>
#include <QString>

#include "fairness/history_check.h"

// The app's reading of a MatchHistory's fairness: the same check as tolvani-verify, on the app's JSON
// records. It checks and decides nothing about the game.
namespace DiceFairnessCheck {

tolvani::fairness::History history_of(const QJsonObject& history);

// The line the history page shows, and whether it says the dice were fair; the text is empty when
// the match has no commitment or is still running.
struct VerdictLine {
    QString text;
    bool fair = false;
};

VerdictLine verdict_line(const QJsonObject& history);

}  // namespace DiceFairnessCheck
