#pragma once

#include <QString>

// One record on a leaderboard.
struct LeaderboardRecord {
    QString owner_id;
    qint64 score = 0;
    qint64 rank = 0;  // 1 is the best
};
