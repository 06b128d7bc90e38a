#pragma once

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include "scenes/pages/page.h"
#include "services/friend_entry.h"
#include "services/leaderboard_record.h"
#include "ui/games_catalog.h"

class QPushButton;
class Row;

// Starts a match of one game, alone or with chosen friends, and shows the game's solo leaderboard.
// The opener sets `game_id` and, if wanted, `preselected` (user ids) before pushing it. Loads once,
// when pushed; answers that arrive after it was popped are dropped.
class NewMatchPage : public Page {
    Q_OBJECT
  public:
    static constexpr int BADGE_SIZE = 120;
    static constexpr int FRIEND_AVATAR_SIZE = 72;
    static constexpr int CHECK_BADGE_SIZE = 52;
    static constexpr int LEADER_AVATAR_SIZE = 64;
    static constexpr int LEADERBOARD_LIMIT = 10;
    // The times per turn the creator may choose, in hours; the last is the default.
    static inline const QList<int> TURN_HOURS = {24, 72, 168};

    using Page::Page;

    QString game_id;
    QStringList preselected;

  protected:
    void build() override;

  private:
    static QWidget* _new_area(const QString& name);
    QWidget* _intro() const;
    void _add_turn_time_section(QWidget* list);
    QPushButton* _solo_button();
    void _add_friends_section(QWidget* list);
    void _add_leaderboard_section(QWidget* list);
    int _most_friends() const { return _game.max_players - 1; }
    void _apply_start_rule();

    QCoro::Task<> _load_friends();
    void _drop_non_friends(const QList<FriendEntry>& friends);
    void _show_friends(const QList<FriendEntry>& friends);
    Row* _friend_row(const FriendEntry& entry);
    void _pick(Row* row, QWidget* check, const QString& user_id, bool on);

    QCoro::Task<> _start(QStringList opponents);

    QCoro::Task<> _load_leaderboard();
    void _show_leaderboard(const QList<LeaderboardRecord>& records, const QHash<QString, UserRecord>& users);
    Row* _leaderboard_row(const LeaderboardRecord& record, const UserRecord& owner, bool own);

    GameInfo _game;
    QStringList _selected;
    int _turn_hours = TURN_HOURS.last();
    QPushButton* _start_button = nullptr;  // only for games with more than one player
    QWidget* _friends_area = nullptr;
    QWidget* _leaderboard_area = nullptr;
    // One create_match at a time: a second tap while it runs would make a second match.
    bool _starting = false;
    // Until the friends list has answered, the picks may hold ids that the server would refuse.
    bool _friends_answered = false;
};
