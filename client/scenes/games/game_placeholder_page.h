#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>

#include "scenes/games/match_host.h"
#include "scenes/pages/page.h"
#include "services/user_record.h"

struct GameInfo;

// The match screen of every game without a board of its own: the game, the players and whose turn
// it is, the move count and the status, and the end of the match for everybody. The opener sets
// `match_id` before pushing it.
class GamePlaceholderPage : public Page, public MatchHost {
    Q_OBJECT
  public:
    using Page::Page;

    QString match_id;

    void on_notification(const ServerNotification& notification) override;
    QWidget* page_widget() override { return this; }
    void toast(const QString& text) override;

    // The words for a match's status; any other status reads as it is.
    static QString status_word(const QString& status);

  protected:
    // Loads once here, not on every showing; notifications and the page's own cancellation reload.
    void build() override;

  private:
    QCoro::Task<> _load();
    void _show(const QJsonObject& match, const QHash<QString, UserRecord>& users);
    static QWidget* _intro(const QString& game_id, const GameInfo& game);
    QWidget* _players(const QJsonObject& match, const QHash<QString, UserRecord>& users) const;
    QWidget* _ending(const QJsonObject& match, const QHash<QString, UserRecord>& users);

    QWidget* _list = nullptr;
    QPointer<QWidget> _content;
    // Only the newest load shows its answer.
    int _load_id = 0;
};
