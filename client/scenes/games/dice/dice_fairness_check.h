#pragma once

#include <QJsonObject>
#include <QString>

#include "fairness/history_check.h"

// The app's reading of a MatchHistory's fairness: the same check as tolvani-verify, on the app's JSON
// records. It checks and decides nothing about the game.
namespace DiceFairnessCheck {

tolvani::fairness::History history_of(const QJsonObject& history);

// The line the history page shows; empty when the match has no commitment or is still running.
QString verdict_text(const QJsonObject& history);

}  // namespace DiceFairnessCheck
